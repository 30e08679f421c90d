<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="pl_PL">
<context>
    <name>GVXVatTable</name>
    <message>
        <source>STAWKA VAT</source>
        <translation>VAT RATE</translation>
    </message>
    <message>
        <source>NETTO</source>
        <translation>NET</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>VAT</translation>
    </message>
    <message>
        <source>BRUTTO</source>
        <translation>GROSS</translation>
    </message>
    <message>
        <source>Podsumowanie</source>
        <translation>Summary</translation>
    </message>
</context>
<context>
    <name>GVXLangSelect</name>
    <message>
        <source>Uwaga</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku z tłumaczeniem.</source>
        <translation>The translation file could not be opened.</translation>
    </message>
</context>
<context>
    <name>GVXWarehouseLaserEdit</name>
    <message>
        <source>Uwaga</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Nie ma takiego towaru.</source>
        <translation>No such item.</translation>
    </message>
</context>
<context>
    <name>GVXTextEdit</name>
    <message>
        <source>Uwaga</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Wprowadzony tekst jest zbyt dlugi</source>
        <translation>The text entered is too long</translation>
    </message>
</context>
</TS>
