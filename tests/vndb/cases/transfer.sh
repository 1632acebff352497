# Export and import in fixed-width and delimited form, the engine's INSERT
# command with a Linux path, and a dBASE III file.
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat < "$DATA/bar_rows.vndb"
mkdir out
vndb bar.cat ".export fixed drink out/drink.txt" ".export delimited | drink \"$PWD/out/drink.csv\""
vndb bar.cat ".export delimited tab \"drink RESTRICT (price < 5) PROJECT (drink, price)\" out/cheap.tsv"
printf "%s\n" "== exported files (a CR shown as \\r)"
for file in out/drink.txt out/drink.csv out/cheap.tsv; do
    echo "-- $file"
    sed 's/\r$/\\r/' "$file"
done
echo "== imported back"
vndb bar.cat ".import fixed archive out/drink.txt" ".count archive" ".delete archive"
vndb bar.cat ".import delimited | archive out/drink.csv" "archive PROJECT (drink, price, served)" ".delete archive"
vndb bar.cat "INSERT INTO archive FROM ASCII FILE out/drink.txt" ".count archive" ".delete archive"
vndb bar.cat "INSERT INTO archive FROM ASCII FILE $PWD/out/drink.txt" ".count archive" ".delete archive"
cp out/drink.txt "out/old drinks.txt"
vndb bar.cat "INSERT INTO archive FROM ASCII FILE \"out/old drinks.txt\"" ".count archive"
echo "== a dBASE III file: three records, one of them deleted"
# Header: version 3, date, 3 records, header 97 bytes, records 26 bytes;
# fields GLASS (C 20) and SIZE (N 5.1); then the records and the end mark.
{
    printf '\003\140\001\001\003\000\000\000\141\000\032\000'
    printf '\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf 'GLASS\000\000\000\000\000\000C\000\000\000\000\024\000'
    printf '\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf 'SIZE\000\000\000\000\000\000\000N\000\000\000\000\005\001'
    printf '\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf '\015'
    printf ' %-20s%5s' Flute 6.0
    printf '*%-20s%5s' Gone 1.0
    printf ' %-20s%5s' Snifter 12.5
    printf '\032'
} > glasses.dbf
vndb bar.cat ".import dbase glass glasses.dbf" "glass"
vndb bar.cat "INSERT INTO glass FROM DBASE FILE glasses.dbf"
