# Linux paths, relative and absolute, and DOS paths reach the same files;
# data files are kept beside the catalog file.
mkdir -p "sub dir/cat"
vndb --create "sub dir/cat/bar.cat" "$DATA/bar.txt"
ls "sub dir/cat" | sort
vndb "$PWD/sub dir/cat/bar.cat" ".add glass glass = ^Flute^"
(cd "sub dir" && vndb cat/bar.cat glass)
vndb "sub dir/cat/../cat/bar.cat" ".count glass"
DOS=$(printf 'C:%s' "$PWD/sub dir/cat/bar.cat" | tr '/' '\\')
vndb "$DOS" ".count glass"
echo "== a drive mapped elsewhere"
VN_DRIVE_D=$PWD/sub\ dir vndb "sub dir/cat/bar.cat" ".export fixed glass \"sub dir/glass.txt\"" ".schema \"sub dir/schema.txt\""
sed 's/\r$//' "sub dir/glass.txt"
head -1 "sub dir/schema.txt" | sed 's/\r$//'
echo "== paths the engine cannot name"
vndb "caf$(printf '\303\251').cat"
vndb "x/a:b.cat"
