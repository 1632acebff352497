# A catalog rebuilt from a changed script keeps its rows: the data files are
# converted when the catalog is next opened.
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat < "$DATA/bar_rows.vndb"
vndb bar.cat ".schema bar2.txt"
sed 's/^   size   .*$/   size                                     Numeric    6 2  Default "1"\r/' bar2.txt > bar3.txt
printf '   shape                                    Character  12  Default "round"\r\n' > extra.txt
awk 'NR == FNR { extra = $0; next } { print } /^   size / { print extra }' extra.txt bar3.txt > bar4.txt
vndb --create bar.cat bar4.txt
vndb --create --replace bar.cat bar4.txt
vndb bar.cat glass ".columns glass" ".count drink"
