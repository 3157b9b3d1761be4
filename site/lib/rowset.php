<?php
// A recordset in the ADO XML persistence format (schema and z:row rows), as the client
// opens a web folder listing.
declare(strict_types=1);

require_once __DIR__ . '/text.php';

/**
 * A name as the listing gives it: its "&" written "&amp;" within the name, which the client
 * reads back as "&" once the XML is read. A name that holds "&amp;" itself then comes back
 * whole instead of as another name.
 */
function listed_name(string $name): string
{
    return str_replace('&', '&amp;', $name);
}

/**
 * @param array<int, array{0: string, 1: int, 2: int, 3: int, 4: ?string}> $rows [fname as UTF-8
 * text, dtype, last_modif, size, fname_hex or null]; fname_hex is left out of a row where null.
 */
function folder_listing_rowset(array $rows): string
{
    $xml = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"
        . " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
        . " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        . "<s:Schema id='RowsetSchema'>\n"
        . "<s:ElementType name='row' content='eltOnly'>\n"
        . "<s:AttributeType name='fname' rs:number='1' rs:writeunknown='true'>"
        . "<s:datatype dt:type='string' dt:maxLength='1024'/></s:AttributeType>\n"
        . "<s:AttributeType name='dtype' rs:number='2' rs:writeunknown='true'>"
        . "<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true'/></s:AttributeType>\n"
        . "<s:AttributeType name='last_modif' rs:number='3' rs:writeunknown='true'>"
        . "<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true'/></s:AttributeType>\n"
        . "<s:AttributeType name='size' rs:number='4' rs:writeunknown='true'>"
        . "<s:datatype dt:type='i8' dt:maxLength='8' rs:precision='19' rs:fixedlength='true'/></s:AttributeType>\n"
        . "<s:AttributeType name='fname_hex' rs:number='5' rs:nullable='true' rs:writeunknown='true'>"
        . "<s:datatype dt:type='string' dt:maxLength='2048'/></s:AttributeType>\n"
        . "<s:extends type='rs:rowbase'/>\n"
        . "</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    foreach ($rows as [$name, $type, $modified, $size, $hex]) {
        $bytes = $hex === null ? '' : " fname_hex='$hex'";
        $xml .= "<z:row fname='" . xml_attribute_of_utf8(listed_name($name)) . "' dtype='$type' last_modif='$modified' size='$size'$bytes/>\n";
    }
    return $xml . "</rs:data>\n</xml>\n";
}
