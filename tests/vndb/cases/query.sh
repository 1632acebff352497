# A catalog made from a script, filled with rows, described and queried.
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat < "$DATA/bar_rows.vndb"
vndb bar.cat .tables .columns ".keys drink" ".keys"
vndb bar.cat <<'COMMANDS'
drink
drink RESTRICT (ingred ~^*Gin*^) PROJECT (drink, glass)
drink RESTRICT (price > 5 .AND. glass = ^Highball^) PROJECT (drink, price)
drink RESTRICT (drink = ^Nothing^)
drink NJOIN glass PROJECT (drink, glass, size)
drink SET ORDER (price)
drink RESTRICT (ingred ~^*Gin*^) SET ORDER (price) LIMIT 2
glass PRODUCT drink PROJECT (glass.glass, drink, drink.glass) LIMIT 4
((glass))
.count drink
.count drink RESTRICT (glass = ^Cocktail^)
.count glass PRODUCT drink
.mode tabs
drink PROJECT (drink, price, served)
.mode json
drink PROJECT (drink, price, served) LIMIT 2
.mode
COMMANDS
