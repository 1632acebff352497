# Failing commands: the engine's messages on standard error as it wrote
# them, the shell's own in its words; a failure sets the exit status but never
# stops the commands after it.
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat < "$DATA/bar_rows.vndb"
echo "== one command per call"
vndb bar.cat "drink RESTRICT (ingred ~^*Gin*)"
vndb bar.cat "drink RESTRICT (ingred ~^*Gin*^"
vndb bar.cat "drink RESTRICT ((price > 1)"
vndb bar.cat "drink PROJECT (nosuch)"
vndb bar.cat "nosuch"
vndb bar.cat "SELECT * FROM drink"
vndb bar.cat "drink NJOIN archive"
vndb bar.cat "drink SET ORDER (ingred)"
vndb bar.cat "drink SET ORDER ()"
vndb bar.cat ".add drink drink = ^Gin Fizz^, glass = ^Highball^"
vndb bar.cat ".add drink drink = ^Mojito^, glass = ^Tumbler^"
vndb bar.cat ".add drink drink = ^Mojito^, price = lots, glass = ^Highball^"
vndb bar.cat ".add nosuch x = 1"
vndb bar.cat ".delete drink oops"
vndb bar.cat ".delete drink RESTRICT ()"
vndb bar.cat ".update drink RESTRICT (drink = ^x) SET price = 1"
vndb bar.cat ".update drink price = 1"
vndb bar.cat "UPDATE drink WHERE"
vndb bar.cat "COMMIT WORK"
vndb bar.cat ".frobnicate"
vndb bar.cat ".mode wide"
vndb bar.cat ".import fixed drink"
vndb bar.cat ".import fixed drink nosuch.txt"
vndb bar.cat ".import delimited ab drink x.txt"
vndb bar.cat ".columns nosuch"
vndb bar.cat ".open \"unclosed"
vndb bar.cat ".count drink"
echo "== piped: every line runs"
printf 'drink RESTRICT (price > ^5) PROJECT (drink)\n.nosuch\n\001\002\377binary\n.count glass\n' | vndb bar.cat
printf 'glass\r\n.count glass\r\n' | vndb bar.cat
printf '.add glass glass = ^Caf\303\251^\nglass RESTRICT (glass ~^Caf*^)\ndrink RESTRICT (drink = ^\377\376^)\n\000\n\377\376\n' | vndb bar.cat
echo "== a very long line"
awk 'BEGIN { printf "drink RESTRICT (drink = ^"; for (i = 0; i < 40000; i++) printf "x"; print "^)" }' | vndb bar.cat
awk 'BEGIN { printf "drink RESTRICT (drink = ^"; for (i = 0; i < 300; i++) printf "x"; print "^)" }' | vndb bar.cat
echo "== files that are no catalogs"
vndb nosuch.cat ".count drink"
: > empty.cat
vndb empty.cat ".count drink"
vndb "$DATA/bar.txt" ".count drink"
echo "== scripts that are refused"
printf 'drink (data in D.DAT)\n   drink Character\n' > bad1.txt
vndb --create bad1.cat bad1.txt
printf 'drink (data in D.DAT)\n   drink Character 10\n' > bad2.txt
vndb --create bad2.cat bad2.txt
printf 'Schema For Catalog "B3"\nd (data in D.DAT)\n   a Character 10\n   Primary Key (a)\n   Foreign Key (a) references nowhere\n' > bad3.txt
vndb --create bad3.cat bad3.txt
vndb --create bar.cat "$DATA/bar.txt"
ls bad1.cat bad2.cat bad3.cat 2>/dev/null
echo "== command line"
vndb --bogus
vndb --create onlyone
vndb --replace x.cat
