# The command line: help, version, a command argument holding two lines,
# .read, the timer, and a shell with no catalog.
vndb --help
vndb --version
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat ".add glass glass = ^Flute^
glass"
printf '.count glass\n.read reads.vndb\n' > reads.vndb
vndb bar.cat ".read \"$DATA/bar_rows.vndb\"" ".count drink" ".read nosuch.vndb" ".read reads.vndb"
vndb bar.cat ".timer on" ".count glass" ".timer off" ".count glass" 2>&1 | sed 's/[0-9][0-9]*\.[0-9]* s$/N s/'
vndb bar.cat ".quit" ".count glass"
printf '.tables\nglass\n.open bar.cat\n.count glass\n' | vndb
printf '.dateformat\n.dateformat DD/MM/YYYY\n.dateformat\n.add drink drink = ^Sour^, glass = ^Flute^, served = 31/12/1999\ndrink RESTRICT (drink = ^Sour^) PROJECT (drink, served)\n.dateformat QQ\n' | vndb bar.cat
