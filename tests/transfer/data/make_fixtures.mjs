// Writes the dBASE III fixtures of the transfer tests with the npm package
// "dbffile" (an independent dBASE writer). Run once in a scratch folder:
//   npm install dbffile@1.13.0 && node make_fixtures.mjs <output folder>
// Deleted records: dbffile writes only live records, so the script sets the
// flag byte of the chosen records to "*" afterwards and reads the file back
// with dbffile to prove that it sees them as deleted.
import {DBFFile, DELETED} from 'dbffile';
import fs from 'node:fs';
import path from 'node:path';

const out = process.argv[2] ?? '.';

const drinkFields = [
    {name: 'NAME', type: 'C', size: 20},
    {name: 'PRICE', type: 'N', size: 10, decimalPlaces: 2},
    {name: 'MADE', type: 'D', size: 8},
    {name: 'GLASS', type: 'C', size: 10},
];

const drinkRecords = [
    {NAME: 'Martini', PRICE: 4, MADE: new Date(Date.UTC(1993, 0, 1)), GLASS: 'Cocktail'},
    {NAME: 'Gin Fizz', PRICE: 3.5, MADE: new Date(Date.UTC(1993, 1, 2)), GLASS: 'Highball'},
    {NAME: 'Zombie', PRICE: 5.75, MADE: new Date(Date.UTC(1993, 3, 4)), GLASS: 'Hurricane'},
    {NAME: 'Ale', PRICE: 2.25, MADE: null, GLASS: ''},
    {NAME: 'Mojito', PRICE: 4.5, MADE: new Date(Date.UTC(1993, 6, 7)), GLASS: 'Highball'},
    {NAME: 'Bloody Mary', PRICE: null, MADE: new Date(Date.UTC(2001, 1, 3)), GLASS: 'Highball'},
];

async function write(name, fields, records, options) {
    const file = path.join(out, name);
    fs.rmSync(file, {force: true});
    const dbf = await DBFFile.create(file, fields, options);
    if (records.length) await dbf.appendRecords(records);
    return file;
}

// Sets the deletion flag of the 0-based records and checks dbffile agrees.
async function markDeleted(file, indexes) {
    const bytes = fs.readFileSync(file);
    const headerLength = bytes.readUInt16LE(8);
    const recordLength = bytes.readUInt16LE(10);
    for (const i of indexes) bytes[headerLength + i * recordLength] = 0x2a;
    fs.writeFileSync(file, bytes);
    const dbf = await DBFFile.open(file, {includeDeletedRecords: true});
    const records = await dbf.readRecords(1000);
    const deleted = records.flatMap((r, i) => (r[DELETED] ? [i] : []));
    if (JSON.stringify(deleted) !== JSON.stringify(indexes))
        throw new Error(`${file}: dbffile sees deleted ${deleted}`);
}

// Numbers, dates, blanks; records 2 (Zombie) and 4 (Mojito) deleted.
await markDeleted(await write('drinks.dbf', drinkFields, drinkRecords), [2, 4]);

// A field the table lacks (COLOR), and a field name in lower case.
await write('extra_field.dbf',
            [{name: 'name', type: 'C', size: 20}, {name: 'COLOR', type: 'C', size: 8}],
            [{name: 'Martini', COLOR: 'clear'}, {name: 'Ale', COLOR: 'amber'}]);

// The dBASE III with memo version byte (0x83): refused.
await write('memo83.dbf', [{name: 'NAME', type: 'C', size: 20}], [{NAME: 'Martini'}],
            {fileVersion: 0x83});

// No records at all.
await write('empty.dbf', drinkFields, []);

// A logical field and an integer-valued numeric field.
await write('flags.dbf',
            [{name: 'NAME', type: 'C', size: 20}, {name: 'STRONG', type: 'L', size: 1},
             {name: 'SHELF', type: 'N', size: 5, decimalPlaces: 0}],
            [{NAME: 'Martini', STRONG: true, SHELF: 12}, {NAME: 'Ale', STRONG: false, SHELF: 3}]);
