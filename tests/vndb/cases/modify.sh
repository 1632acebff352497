# Rows changed through the shell's commands and the engine's command language,
# inside and outside transactions.
vndb --create bar.cat "$DATA/bar.txt"
vndb bar.cat < "$DATA/bar_rows.vndb"
vndb bar.cat <<'COMMANDS'
.update drink RESTRICT (glass = ^Cocktail^) SET price = price + 1
.update glass SET size = size * 2
drink PROJECT (drink, price)
glass
UPDATE drink RESTRICT (drink = ^Martini^) SET (ingred = ^Gin, dry vermouth^)
drink RESTRICT (drink = ^Martini^) PROJECT (drink, ingred)
.delete drink RESTRICT (price >= 7)
DELETE drink RESTRICT (drink ~^Pink*^)
drink PROJECT (drink, price)
BEGIN WORK
.add drink drink = ^Negroni^, glass = ^Old Fashioned^, price = 8
.count drink
ROLLBACK WORK
.count drink
begin work
.add drink drink = ^Negroni^, glass = ^Old Fashioned^, price = 8
commit work
.count drink
.delete archive
.count archive
COMMANDS
vndb bar.cat "drink RESTRICT (drink = ^Negroni^) PROJECT (drink, glass, price)"
