<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="pl_PL">
<context>
    <name>GVXVatTable</name>
    <message>
        <source>STAWKA VAT</source>
        <translation>MWST-SATZ</translation>
    </message>
    <message>
        <source>NETTO</source>
        <translation>NETTO</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>MWST</translation>
    </message>
    <message>
        <source>BRUTTO</source>
        <translation>BRUTTO</translation>
    </message>
    <message>
        <source>Podsumowanie</source>
        <translation>Summe</translation>
    </message>
</context>
<context>
    <name>GVXLangSelect</name>
    <message>
        <source>Uwaga</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku z tłumaczeniem.</source>
        <translation>Die Übersetzungsdatei konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>GVXWarehouseLaserEdit</name>
    <message>
        <source>Uwaga</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Nie ma takiego towaru.</source>
        <translation>Keine solche Ware.</translation>
    </message>
</context>
<context>
    <name>GVXTextEdit</name>
    <message>
        <source>Uwaga</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Wprowadzony tekst jest zbyt dlugi</source>
        <translation>Der eingegebene Text ist zu lang</translation>
    </message>
</context>
</TS>
