# The schema text of a catalog made from a script reads back as a script that
# makes the same catalog, byte for byte.
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat ".schema first.txt"
mkdir again
vndb --create again/bar.cat first.txt
vndb again/bar.cat ".schema second.txt"
cmp bar.cat again/bar.cat && echo "the catalog files are the same"
cmp first.txt second.txt && echo "the schema texts are the same"
vndb bar.cat .schema
echo "== the additions a script may make, and a derived table"
cat > extras.txt <<'SCRIPT'
Schema For Catalog "EXTRAS"
glass   (data in GLASS.DAT, index base GL)
   glass       Character  20
   Primary Key (glass)
drink   (data in DRINK.DAT in Vorn format)
   drink       Character  30
   glass       Character  20
   id          AutoKey    5
   Primary Key (id)
   Foreign Key (glass) references glass (on delete cascade, nulls allowed)
   Index (drink)
tall   (Derived Table)
   Expression (drink NJOIN glass RESTRICT (glass = ^Highball^))
old   (data in OLDDRNK.DBF in dBASE format, index base OLDIX)
   name        Character  30
   Primary Key (name)
SCRIPT
mkdir extras
vndb --create extras/extras.cat extras.txt
vndb extras/extras.cat ".add glass glass = ^Highball^" ".add drink drink = ^Gin Fizz^, glass = ^Highball^" ".add drink drink = ^Martini^" tall .tables .schema
ls extras
echo "== the complete script makes the same catalog"
vndb extras/extras.cat ".script full.txt" .script
mkdir extras2
vndb --create extras2/extras.cat full.txt
cmp extras/extras.cat extras2/extras.cat && echo "the catalog files are the same"
echo "== a derived table read from schema text has no expression"
vndb extras/extras.cat ".schema extras2.txt"
vndb --create extras2.cat extras2.txt
echo "== the catalog named after its file"
printf 't (data in T.DAT)\n   a Character 4\n   Primary Key (a)\n' > named.txt
vndb --create shop.cat named.txt
vndb shop.cat ".schema"
vndb --create waytoolongname.cat named.txt
