<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AlarmListEntry</name>
    <message>
        <source>Alarms: %1</source>
        <translation>Alarms: %1</translation>
    </message>
    <message>
        <source>Alarms are off: %1</source>
        <translation>Alarms are off: %1</translation>
    </message>
    <message>
        <source>Alarms</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>Alarms (Ctrl+Shift+A)</source>
        <translation>Alarms (Ctrl+Shift+A)</translation>
    </message>
    <message>
        <source>Alarm %1 raised</source>
        <translation>Alarm %1 raised</translation>
    </message>
    <message>
        <source>Alarm %1 cleared</source>
        <translation>Alarm %1 cleared</translation>
    </message>
    <message>
        <source>Alarm %1 still raised</source>
        <translation>Alarm %1 still raised</translation>
    </message>
    <message>
        <source>Address %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>Address %1: %2</source>
        <translation>Address %1: %2</translation>
    </message>
</context>
<context>
    <name>AlarmListWindow</name>
    <message>
        <source>Alarms</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Raised</source>
        <translation>Raised</translation>
    </message>
    <message>
        <source>Cleared</source>
        <translation>Cleared</translation>
    </message>
    <message>
        <source>no answer for %1 s</source>
        <translation>no answer for %1 s</translation>
    </message>
    <message>
        <source>still raised</source>
        <translation>still raised</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>The file exists but cannot be read.</source>
        <translation>The file exists but cannot be read.</translation>
    </message>
    <message>
        <source>The file is larger than 1 MiB and is left as it is.</source>
        <translation>The file is larger than 1 MiB and is left as it is.</translation>
    </message>
</context>
<context>
    <name>CsvExport</name>
    <message>
        <source>No history is open</source>
        <translation>No history is open</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Export cancelled</source>
        <translation>Export cancelled</translation>
    </message>
    <message>
        <source>History file %1 cannot be read</source>
        <translation>History file %1 cannot be read</translation>
    </message>
</context>
<context>
    <name>HistoryExport</name>
    <message>
        <source>Export CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>History is not recorded</source>
        <translation>History is not being recorded</translation>
    </message>
    <message>
        <source>Exporting %1 ...</source>
        <translation>Exporting %1…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>The range ends before it begins.</source>
        <translation>The range ends before it begins.</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>%1 readings written to %2.</source>
        <translation>%1 readings written to %2.</translation>
    </message>
</context>
<context>
    <name>HistoryRecording</name>
    <message>
        <source>History file %1 takes writes again; %2 readings were dropped, the oldest, past the %3 held</source>
        <translation>History file %1 takes writes again; %2 readings were dropped, the oldest, past the %3 held</translation>
    </message>
    <message>
        <source>Counting the energy of the recorded days again: %1 %</source>
        <translation>Counting the energy of the recorded days again: %1 %</translation>
    </message>
</context>
<context>
    <name>HistoryStore</name>
    <message>
        <source>History folder %1 cannot be created</source>
        <translation>History folder %1 cannot be created</translation>
    </message>
    <message>
        <source>History file %1 cannot be opened: %2</source>
        <translation>History file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>History file %1 cannot be written: %2</source>
        <translation>History file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>it was written by a newer version (schema %1)</source>
        <translation>it was written by a newer version (schema %1)</translation>
    </message>
    <message>
        <source>History file %1: pruning failed: %2</source>
        <translation>History file %1: pruning failed: %2</translation>
    </message>
    <message>
        <source>History file %1: %2 readings wait to be written, as many as are held; the oldest are dropped from now on</source>
        <translation>History file %1: %2 readings wait to be written, as many as are held; the oldest are dropped from now on</translation>
    </message>
    <message>
        <source>not open</source>
        <translation>not open</translation>
    </message>
</context>
<context>
    <name>LinkStatsEntry</name>
    <message>
        <source>Link statistics</source>
        <translation>Link statistics</translation>
    </message>
    <message>
        <source>Link statistics (Ctrl+Shift+L)</source>
        <translation>Link statistics (Ctrl+Shift+L)</translation>
    </message>
</context>
<context>
    <name>LinkStatsWindow</name>
    <message>
        <source>Link statistics</source>
        <translation>Link statistics</translation>
    </message>
    <message>
        <source>Live values</source>
        <translation>Live values</translation>
    </message>
    <message>
        <source>Totals</source>
        <translation>Totals</translation>
    </message>
    <message>
        <source>Identity</source>
        <translation>Identity</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Parameter read</source>
        <translation>Parameter read</translation>
    </message>
    <message>
        <source>Parameter write</source>
        <translation>Parameter write</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>Answered</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Timed out</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>Re-sent</source>
        <translation>Re-sent</translation>
    </message>
    <message>
        <source>Bad checksum</source>
        <translation>Bad checksum</translation>
    </message>
    <message>
        <source>Wrong address</source>
        <translation>Wrong address</translation>
    </message>
    <message>
        <source>Wrong transaction</source>
        <translation>Wrong transaction</translation>
    </message>
    <message>
        <source>Wrong unit</source>
        <translation>Wrong unit</translation>
    </message>
    <message>
        <source>Malformed</source>
        <translation>Malformed</translation>
    </message>
    <message>
        <source>Exception answers</source>
        <translation>Exception answers</translation>
    </message>
    <message>
        <source>Bytes out</source>
        <translation>Bytes out</translation>
    </message>
    <message>
        <source>Bytes in</source>
        <translation>Bytes in</translation>
    </message>
    <message>
        <source>Round trip, mean (ms)</source>
        <translation>Round trip, mean (ms)</translation>
    </message>
    <message>
        <source>Round trip up to %1 ms</source>
        <translation>Round trip up to %1 ms</translation>
    </message>
    <message>
        <source>Round trip over %1 ms</source>
        <translation>Round trip over %1 ms</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>other: %1</source>
        <translation>other: %1</translation>
    </message>
    <message>
        <source>Exception codes: none</source>
        <translation>Exception codes: none</translation>
    </message>
    <message>
        <source>Exception codes: %1</source>
        <translation>Exception codes: %1</translation>
    </message>
    <message>
        <source>No requests in the last five minutes</source>
        <translation>No requests in the last five minutes</translation>
    </message>
    <message>
        <source>%1 % of %2 requests answered in the last five minutes</source>
        <translation>%1 % of %2 requests answered in the last five minutes</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>QTabBar::tab { height: 26px; }</source>
        <translation>QTabBar::tab { height: 26px; }</translation>
    </message>
    <message>
        <source>Curve view</source>
        <translation>Curve view</translation>
    </message>
    <message>
        <source>Show the time(m):</source>
        <translation>Time span(min):</translation>
    </message>
    <message>
        <source>1000</source>
        <translation>1000</translation>
    </message>
    <message>
        <source>Basic information</source>
        <translation>Basic information</translation>
    </message>
    <message>
        <source>image:url(:/Images/Images/128X128/PV1.png)</source>
        <translation>image:url(:/Images/Images/128X128/PV1.png)</translation>
    </message>
    <message>
        <source>image: url(:/Images/Images/4.png)</source>
        <translation>image: url(:/Images/Images/4.png)</translation>
    </message>
    <message>
        <source>image: url(:/Images/Images/128X128/1234.png)</source>
        <translation>image: url(:/Images/Images/128X128/1234.png)</translation>
    </message>
    <message>
        <source>image:url(:/Images/Images/4.png)</source>
        <translation>image:url(:/Images/Images/4.png)</translation>
    </message>
    <message>
        <source>image:url(:/Images/Images/128X128/load1.png)</source>
        <translation>image:url(:/Images/Images/128X128/load1.png)</translation>
    </message>
    <message>
        <source>image: url(:/Images/Images/2.png)</source>
        <translation>image: url(:/Images/Images/2.png)</translation>
    </message>
    <message>
        <source>image: url(:/Images/Images/128X128/Battery1.png)</source>
        <translation>image: url(:/Images/Images/128X128/Battery1.png)</translation>
    </message>
    <message>
        <source>Internal temperature：       ℃</source>
        <translation>Internal temperature：       ℃</translation>
    </message>
    <message>
        <source>-00</source>
        <translation>-00</translation>
    </message>
    <message>
        <source>Component</source>
        <translation>PV module</translation>
    </message>
    <message>
        <source>Voltage:                 V</source>
        <translation>Voltage:                 V</translation>
    </message>
    <message>
        <source>000.00</source>
        <translation>000.00</translation>
    </message>
    <message>
        <source>Current:                 A</source>
        <translation>Current:                 A</translation>
    </message>
    <message>
        <source>Power:                   W</source>
        <translation>Power:                   W</translation>
    </message>
    <message>
        <source>State:        </source>
        <translation>State:        </translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Called power：</source>
        <translation>Rated power：</translation>
    </message>
    <message>
        <source>0000001</source>
        <translation>0000001</translation>
    </message>
    <message>
        <source>Efficiency:              %</source>
        <translation>Efficiency:              %</translation>
    </message>
    <message>
        <source>00.00</source>
        <translation>00.00</translation>
    </message>
    <message>
        <source>Battery info</source>
        <translation>Battery info</translation>
    </message>
    <message>
        <source>Voltage:                V</source>
        <translation>Voltage:                V</translation>
    </message>
    <message>
        <source>Current:                A</source>
        <translation>Current:                A</translation>
    </message>
    <message>
        <source>Stages：</source>
        <translation>Stage：</translation>
    </message>
    <message>
        <source>Bulk</source>
        <translation>Bulk</translation>
    </message>
    <message>
        <source>System：           V</source>
        <translation>System：           V</translation>
    </message>
    <message>
        <source>000</source>
        <translation>000</translation>
    </message>
    <message>
        <source>Capacity：          %</source>
        <translation>Capacity：          %</translation>
    </message>
    <message>
        <source>Temperature：       ℃</source>
        <translation>Temperature：       ℃</translation>
    </message>
    <message>
        <source>Load info</source>
        <translation>Load info</translation>
    </message>
    <message>
        <source>Voltage:                  V</source>
        <translation>Voltage:                  V</translation>
    </message>
    <message>
        <source>Current:                  A</source>
        <translation>Current:                  A</translation>
    </message>
    <message>
        <source>Power generation accumulation：</source>
        <translation>Power generation accumulation：</translation>
    </message>
    <message>
        <source>Total:                   KAh</source>
        <translation>Total:                   KAh</translation>
    </message>
    <message>
        <source>Total:                   MWh</source>
        <translation>Total:                   MWh</translation>
    </message>
    <message>
        <source>Electricity accumulation：</source>
        <translation>Consumption accumulation：</translation>
    </message>
    <message>
        <source>Total:                  KAh</source>
        <translation>Total:                  KAh</translation>
    </message>
    <message>
        <source>Total:                  MWh</source>
        <translation>Total:                  MWh</translation>
    </message>
    <message>
        <source>Device info：</source>
        <translation>Device info：</translation>
    </message>
    <message>
        <source>Device rated voltage：                                       V</source>
        <translation>Device rated voltage：                                       V</translation>
    </message>
    <message>
        <source>0000</source>
        <translation>0000</translation>
    </message>
    <message>
        <source>Device rated charge current：                                      A</source>
        <translation>Device rated charge current：                                      A</translation>
    </message>
    <message>
        <source>Device rated discharge current：                                         A</source>
        <translation>Device rated discharge current：                                         A</translation>
    </message>
    <message>
        <source>Version info：</source>
        <translation>Version info：</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Device model：</source>
        <translation>Device model：</translation>
    </message>
    <message>
        <source>Device serial number：</source>
        <translation>Device serial number：</translation>
    </message>
    <message>
        <source>0000-0000-0000-0000</source>
        <translation>0000-0000-0000-0000</translation>
    </message>
    <message>
        <source>Factory：</source>
        <translation>Factory：</translation>
    </message>
    <message>
        <source>Send command</source>
        <translation>Send command</translation>
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation>color: rgb(255, 0, 0);</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;宋体&apos;; font-size:10pt; font-weight:600; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:12pt; font-weight:400;&quot;&gt;00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;宋体&apos;; font-size:10pt; font-weight:600; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:12pt; font-weight:400;&quot;&gt;00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Receive command</source>
        <translation>Receive command</translation>
    </message>
    <message>
        <source>Read configuration</source>
        <translation>Read configuration</translation>
    </message>
    <message>
        <source>Write configuration</source>
        <translation>Write configuration</translation>
    </message>
    <message>
        <source>One-click read</source>
        <translation>One-click read</translation>
    </message>
    <message>
        <source>One-click write</source>
        <translation>One-click write</translation>
    </message>
    <message>
        <source>one-click write</source>
        <translation>One-click write</translation>
    </message>
    <message>
        <source>Float charge voltage(V)</source>
        <translation>Float charge voltage(V)</translation>
    </message>
    <message>
        <source>000.0</source>
        <translation>000.0</translation>
    </message>
    <message>
        <source>read</source>
        <translation>read</translation>
    </message>
    <message>
        <source>write</source>
        <translation>write</translation>
    </message>
    <message>
        <source>Absorb charge voltage(V)</source>
        <translation>Absorb charge voltage(V)</translation>
    </message>
    <message>
        <source>Equalize charge voltage(V)</source>
        <translation>Equalize charge voltage(V)</translation>
    </message>
    <message>
        <source>Aborb charge time(M) </source>
        <translation>Absorb charge time(M) </translation>
    </message>
    <message>
        <source>Equalize charge time(M) </source>
        <translation>Equalize charge time(M) </translation>
    </message>
    <message>
        <source>Temperature compensation</source>
        <translation>Temperature compensation</translation>
    </message>
    <message>
        <source>-0</source>
        <translation>-0</translation>
    </message>
    <message>
        <source>Lithium battery capacity(AH)</source>
        <translation>Lithium battery capacity(AH)</translation>
    </message>
    <message>
        <source>0000.0</source>
        <translation>0000.0</translation>
    </message>
    <message>
        <source>Lithium battery (CV)</source>
        <translation>Lithium battery (CV)</translation>
    </message>
    <message>
        <source>Charge limit(V)</source>
        <translation>Charge limit(V)</translation>
    </message>
    <message>
        <source>Low voltage protection(V)</source>
        <translation>Low voltage protection(V)</translation>
    </message>
    <message>
        <source>Low voltage recovery(V)</source>
        <translation>Low voltage recovery(V)</translation>
    </message>
    <message>
        <source>Over voltage protection(V)</source>
        <translation>Over voltage protection(V)</translation>
    </message>
    <message>
        <source>Over voltage recovery(V)</source>
        <translation>Over voltage recovery(V)</translation>
    </message>
    <message>
        <source>System voltage:</source>
        <translation>System voltage:</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Fixed 12V</source>
        <translation>Fixed 12V</translation>
    </message>
    <message>
        <source>Fixed 24V</source>
        <translation>Fixed 24V</translation>
    </message>
    <message>
        <source>Fixed 36V</source>
        <translation>Fixed 36V</translation>
    </message>
    <message>
        <source>Fixed 48V</source>
        <translation>Fixed 48V</translation>
    </message>
    <message>
        <source>Battery type:</source>
        <translation>Battery type:</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>GEL</source>
        <translation>GEL</translation>
    </message>
    <message>
        <source>FLD</source>
        <translation>FLD</translation>
    </message>
    <message>
        <source>SEAL</source>
        <translation>SEAL</translation>
    </message>
    <message>
        <source>LI</source>
        <translation>LI</translation>
    </message>
    <message>
        <source>LIP</source>
        <translation>LIP</translation>
    </message>
    <message>
        <source>Baud rate:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>14400</source>
        <translation>14400</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>43000</source>
        <translation>43000</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>76800</source>
        <translation>76800</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>One-click delete</source>
        <translation>One-click delete</translation>
    </message>
    <message>
        <source>Enable all</source>
        <translation>Enable all</translation>
    </message>
    <message>
        <source>Remove the total power generation(KAh)</source>
        <translation>Clear the total generation(KAh)</translation>
    </message>
    <message>
        <source>Remove the total power generation(WMh)</source>
        <translation>Clear the total generation(MWh)</translation>
    </message>
    <message>
        <source>Clear the total release cable(KAh)</source>
        <translation>Clear the total discharge(KAh)</translation>
    </message>
    <message>
        <source>Clear the total release cable(MWh)</source>
        <translation>Clear the total discharge(MWh)</translation>
    </message>
    <message>
        <source>Load mode</source>
        <translation>Load mode</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Light time</source>
        <translation>Light time</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Light on(V)</source>
        <translation>Light on(V)</translation>
    </message>
    <message>
        <source>Light off(V)</source>
        <translation>Light off(V)</translation>
    </message>
    <message>
        <source>Night time(M)</source>
        <translation>Night time(M)</translation>
    </message>
    <message>
        <source>Self-check error</source>
        <translation>Self-check error</translation>
    </message>
    <message>
        <source>Parameter not calibration</source>
        <translation>Parameter not calibrated</translation>
    </message>
    <message>
        <source>Battery temperature</source>
        <translation>Battery temperature</translation>
    </message>
    <message>
        <source>internal temperature</source>
        <translation>Internal temperature</translation>
    </message>
    <message>
        <source>PV not connected</source>
        <translation>PV not connected</translation>
    </message>
    <message>
        <source>PV over</source>
        <translation>PV over</translation>
    </message>
    <message>
        <source>internal over hear</source>
        <translation>Internal overheat</translation>
    </message>
    <message>
        <source>Battery Over</source>
        <translation>Battery Over</translation>
    </message>
    <message>
        <source>Short circut</source>
        <translation>Short circuit</translation>
    </message>
    <message>
        <source>Over load</source>
        <translation>Over load</translation>
    </message>
    <message>
        <source>Low voltage</source>
        <translation>Low voltage</translation>
    </message>
    <message>
        <source>Load on</source>
        <translation>Load on</translation>
    </message>
    <message>
        <source>Load off</source>
        <translation>Load off</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>PV Voltage</source>
        <translation>PV Voltage</translation>
    </message>
    <message>
        <source>Battery Voltage</source>
        <translation>Battery Voltage</translation>
    </message>
    <message>
        <source>Load Voltage</source>
        <translation>Load Voltage</translation>
    </message>
    <message>
        <source>Charging Current</source>
        <translation>Charging Current</translation>
    </message>
    <message>
        <source>Discharge Current</source>
        <translation>Discharge Current</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Voltage(V)</source>
        <translation>Voltage(V)</translation>
    </message>
    <message>
        <source>Current(A)</source>
        <translation>Current(A)</translation>
    </message>
    <message>
        <source>PV Voltage:%1V
Battery Voltage:%2V
Load Voltage:%3V
Charging Current:%4A
Discharge Current:%5A
Time:%6</source>
        <translation>PV Voltage:%1V
Battery Voltage:%2V
Load Voltage:%3V
Charging Current:%4A
Discharge Current:%5A
Time:%6</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Unkown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00</source>
        <translation>00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Disonnect</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>The serial port failed to open, please resched the serial port!</source>
        <translation>The serial port failed to open, please recheck the serial port!</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>kept in whole hours</source>
        <translation>kept in whole hours</translation>
    </message>
    <message>
        <source>%1 to %2 %3</source>
        <translation>%1 to %2 %3</translation>
    </message>
    <message>
        <source>read only</source>
        <translation>read only</translation>
    </message>
    <message>
        <source>Not connected: %1 is &quot;%2&quot;, not a number from %3 to %4. Correct it under Setting.</source>
        <translation>Not connected: %1 is &quot;%2&quot;, not a number from %3 to %4. Correct it under Setting.</translation>
    </message>
</context>
<context>
    <name>MqttConnection</name>
    <message>
        <source>MQTT: the CA file %1 cannot be read</source>
        <translation>MQTT: the CA file %1 cannot be read</translation>
    </message>
    <message>
        <source>MQTT: a client certificate needs cert_file, key_file and ca_file together</source>
        <translation>MQTT: a client certificate needs cert_file, key_file and ca_file together</translation>
    </message>
    <message>
        <source>MQTT: %1 cannot be read</source>
        <translation>MQTT: %1 cannot be read</translation>
    </message>
    <message>
        <source>MQTT: the client cannot be created</source>
        <translation>MQTT: the client cannot be created</translation>
    </message>
    <message>
        <source>MQTT: TLS with CA file %1 cannot be set up: %2</source>
        <translation>MQTT: TLS with CA file %1 cannot be set up: %2</translation>
    </message>
    <message>
        <source>the client certificate or key is not usable</source>
        <translation>the client certificate or key is not usable</translation>
    </message>
    <message>
        <source>MQTT: the network thread cannot start: %1</source>
        <translation>MQTT: the network thread cannot start: %1</translation>
    </message>
    <message>
        <source>bad user name or password</source>
        <translation>bad user name or password</translation>
    </message>
    <message>
        <source>not authorised</source>
        <translation>not authorised</translation>
    </message>
    <message>
        <source>the TLS handshake failed</source>
        <translation>the TLS handshake failed</translation>
    </message>
    <message>
        <source>host name not found</source>
        <translation>host name not found</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>no answer in time</translation>
    </message>
    <message>
        <source>closed by the broker</source>
        <translation>closed by the broker</translation>
    </message>
    <message numerus="yes">
        <source>retrying in %n s</source>
        <translation>
            <numerusform>retrying in %n s</numerusform>
            <numerusform>retrying in %n s</numerusform>
        </translation>
    </message>
    <message>
        <source>MQTT: connection to %1 lost (%2); %3</source>
        <translation>MQTT: connection to %1 lost (%2); %3</translation>
    </message>
    <message>
        <source>MQTT: broker %1 refused the connection: %2; %3</source>
        <translation>MQTT: broker %1 refused the connection: %2; %3</translation>
    </message>
    <message>
        <source>MQTT: TLS with %1 failed (CA file %2): %3; %4</source>
        <translation>MQTT: TLS with %1 failed (CA file %2): %3; %4</translation>
    </message>
    <message>
        <source>MQTT: cannot connect to %1: %2; %3</source>
        <translation>MQTT: cannot connect to %1: %2; %3</translation>
    </message>
</context>
<context>
    <name>MqttPublisher</name>
    <message>
        <source>MQTT: %1 holds the broker password and other users can read it (chmod 600 %1)</source>
        <translation>MQTT: %1 holds the broker password and other users can read it (chmod 600 %1)</translation>
    </message>
    <message>
        <source>MQTT: connecting to %1</source>
        <translation>MQTT: connecting to %1</translation>
    </message>
    <message>
        <source>MQTT: connected to %1, publishing under %2/%3</source>
        <translation>MQTT: connected to %1, publishing under %2/%3</translation>
    </message>
</context>
<context>
    <name>OperatorFeedback</name>
    <message>
        <source>Solar Charge Controller Monitor</source>
        <translation>Solar Charge Controller Monitor</translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation>Connecting to %1 ...</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Connected to %1</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>%1 refused the connection</source>
        <translation>%1 refused the connection</translation>
    </message>
    <message>
        <source>%1 cannot be reached (%2)</source>
        <translation>%1 cannot be reached (%2)</translation>
    </message>
    <message>
        <source>No answer from %1: the connection timed out</source>
        <translation>No answer from %1: the connection timed out</translation>
    </message>
    <message>
        <source>%1 closed the connection</source>
        <translation>%1 closed the connection</translation>
    </message>
    <message>
        <source>Serial port %1 was lost (%2)</source>
        <translation>Serial port %1 was lost (%2)</translation>
    </message>
    <message>
        <source>Serial port %1 failed to open (%2)</source>
        <translation>Serial port %1 failed to open (%2)</translation>
    </message>
    <message>
        <source>Connection to %1 failed (%2)</source>
        <translation>Connection to %1 failed (%2)</translation>
    </message>
    <message>
        <source>No link chosen: pick Serial or Ethernet under Setting</source>
        <translation>No link chosen: pick Serial or Ethernet under Setting</translation>
    </message>
    <message>
        <source>Port: %1</source>
        <translation>Port: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>Your user may not use this port. Add it to the dialout group (sudo usermod -aG dialout $USER), then log in again.</source>
        <translation>Your user may not use this port. Add it to the dialout group (sudo usermod -aG dialout $USER), then log in again.</translation>
    </message>
    <message>
        <source>done</source>
        <translation>done</translation>
    </message>
    <message>
        <source>no answer from the controller</source>
        <translation>no answer from the controller</translation>
    </message>
    <message>
        <source>illegal function</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>illegal data address</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>illegal data value</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>device failure</source>
        <translation>device failure</translation>
    </message>
    <message>
        <source>exception code %1 (%2)</source>
        <translation>exception code %1 (%2)</translation>
    </message>
    <message>
        <source>exception code %1</source>
        <translation>exception code %1</translation>
    </message>
    <message>
        <source>not available on this controller type</source>
        <translation>not available on this controller type</translation>
    </message>
    <message>
        <source>refused: read the block first</source>
        <translation>refused: read the block first</translation>
    </message>
    <message>
        <source>value refused</source>
        <translation>value refused</translation>
    </message>
    <message>
        <source>link down: press Connect first</source>
        <translation>link down: press Connect first</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>%1 - connecting to %2</source>
        <translation>%1 - connecting to %2</translation>
    </message>
    <message>
        <source>%1 - not connected</source>
        <translation>%1 - not connected</translation>
    </message>
    <message>
        <source>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Version %2&lt;/p&gt;&lt;p&gt;Built with Qt %3 (running %4) and QCustomPlot %5.&lt;/p&gt;&lt;p&gt;Keys: Ctrl+, Setting; Ctrl+L Connect/Disconnect; Ctrl+1 and Ctrl+2 the tabs; Ctrl+Shift+R Read configuration; Ctrl+Shift+W Write configuration.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Version %2&lt;/p&gt;&lt;p&gt;Built with Qt %3 (running %4) and QCustomPlot %5.&lt;/p&gt;&lt;p&gt;Keys: Ctrl+, Setting; Ctrl+L Connect/Disconnect; Ctrl+1 and Ctrl+2 the tabs; Ctrl+Shift+R Read configuration; Ctrl+Shift+W Write configuration.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>%1: done</source>
        <translation>%1: done</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Read every parameter (Ctrl+Shift+R)</source>
        <translation>Read every parameter (Ctrl+Shift+R)</translation>
    </message>
    <message>
        <source>Write every parameter (Ctrl+Shift+W)</source>
        <translation>Write every parameter (Ctrl+Shift+W)</translation>
    </message>
    <message>
        <source>Ctrl+%1</source>
        <translation>Ctrl+%1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>No serial port is set: choose one under Setting.</source>
        <translation>No serial port is set: choose one under Setting.</translation>
    </message>
    <message>
        <source>Two devices seem to answer at address %1: their values are not shown. Give each controller its own address.</source>
        <translation>Two devices seem to answer at address %1: their values are not shown. Give each controller its own address.</translation>
    </message>
</context>
<context>
    <name>SiteTableModel</name>
    <message>
        <source>Address</source>
        <translation>Alarms: %1&lt;/source&gt;
        &lt;translation&gt;Alarms: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarms are off: %1&lt;/source&gt;
        &lt;translation&gt;Alarms are off: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarms&lt;/source&gt;
        &lt;translation&gt;Alarms&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarms (Ctrl+Shift+A)&lt;/source&gt;
        &lt;translation&gt;Alarms (Ctrl+Shift+A)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarm %1 raised&lt;/source&gt;
        &lt;translation&gt;Alarm %1 raised&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarm %1 cleared&lt;/source&gt;
        &lt;translation&gt;Alarm %1 cleared&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarm %1 still raised&lt;/source&gt;
        &lt;translation&gt;Alarm %1 still raised&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Address %1&lt;/source&gt;
        &lt;translation&gt;Address %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Address %1: %2&lt;/source&gt;
        &lt;translation&gt;Address %1: %2&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;AlarmListWindow&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Alarms&lt;/source&gt;
        &lt;translation&gt;Alarms&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Alarm&lt;/source&gt;
        &lt;translation&gt;Alarm&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Address&lt;/source&gt;
        &lt;translation&gt;Address&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Value&lt;/source&gt;
        &lt;translation&gt;Value&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Raised&lt;/source&gt;
        &lt;translation&gt;Raised&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Cleared&lt;/source&gt;
        &lt;translation&gt;Cleared&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;no answer for %1 s&lt;/source&gt;
        &lt;translation&gt;no answer for %1 s&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;still raised&lt;/source&gt;
        &lt;translation&gt;still raised&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;ConfigFile&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;The file exists but cannot be read.&lt;/source&gt;
        &lt;translation&gt;The file exists but cannot be read.&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;The file is larger than 1 MiB and is left as it is.&lt;/source&gt;
        &lt;translation&gt;The file is larger than 1 MiB and is left as it is.&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;CsvExport&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;No history is open&lt;/source&gt;
        &lt;translation&gt;No history is open&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 cannot be written: %2&lt;/source&gt;
        &lt;translation&gt;%1 cannot be written: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Export cancelled&lt;/source&gt;
        &lt;translation&gt;Export cancelled&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;History file %1 cannot be read&lt;/source&gt;
        &lt;translation&gt;History file %1 cannot be read&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;HistoryExport&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Export CSV&lt;/source&gt;
        &lt;translation&gt;Export CSV&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;History is not recorded&lt;/source&gt;
        &lt;translation&gt;History is not being recorded&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Exporting %1 ...&lt;/source&gt;
        &lt;translation&gt;Exporting %1…&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Cancel&lt;/source&gt;
        &lt;translation&gt;Cancel&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;From:&lt;/source&gt;
        &lt;translation&gt;From:&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;To:&lt;/source&gt;
        &lt;translation&gt;To:&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;The range ends before it begins.&lt;/source&gt;
        &lt;translation&gt;The range ends before it begins.&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;CSV files (*.csv);;All files (*)&lt;/source&gt;
        &lt;translation&gt;CSV files (*.csv);;All files (*)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 readings written to %2.&lt;/source&gt;
        &lt;translation&gt;%1 readings written to %2.&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;HistoryRecording&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;History file %1 takes writes again; %2 readings were dropped, the oldest, past the %3 held&lt;/source&gt;
        &lt;translation&gt;History file %1 takes writes again; %2 readings were dropped, the oldest, past the %3 held&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Counting the energy of the recorded days again: %1 %&lt;/source&gt;
        &lt;translation&gt;Counting the energy of the recorded days again: %1 %&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;HistoryStore&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;History folder %1 cannot be created&lt;/source&gt;
        &lt;translation&gt;History folder %1 cannot be created&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;History file %1 cannot be opened: %2&lt;/source&gt;
        &lt;translation&gt;History file %1 cannot be opened: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;History file %1 cannot be written: %2&lt;/source&gt;
        &lt;translation&gt;History file %1 cannot be written: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;it was written by a newer version (schema %1)&lt;/source&gt;
        &lt;translation&gt;it was written by a newer version (schema %1)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;History file %1: pruning failed: %2&lt;/source&gt;
        &lt;translation&gt;History file %1: pruning failed: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;History file %1: %2 readings wait to be written, as many as are held; the oldest are dropped from now on&lt;/source&gt;
        &lt;translation&gt;History file %1: %2 readings wait to be written, as many as are held; the oldest are dropped from now on&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;not open&lt;/source&gt;
        &lt;translation&gt;not open&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;LinkStatsEntry&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Link statistics&lt;/source&gt;
        &lt;translation&gt;Link statistics&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Link statistics (Ctrl+Shift+L)&lt;/source&gt;
        &lt;translation&gt;Link statistics (Ctrl+Shift+L)&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;LinkStatsWindow&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Link statistics&lt;/source&gt;
        &lt;translation&gt;Link statistics&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Live values&lt;/source&gt;
        &lt;translation&gt;Live values&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Totals&lt;/source&gt;
        &lt;translation&gt;Totals&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Identity&lt;/source&gt;
        &lt;translation&gt;Identity&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Scan&lt;/source&gt;
        &lt;translation&gt;Scan&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Parameter read&lt;/source&gt;
        &lt;translation&gt;Parameter read&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Parameter write&lt;/source&gt;
        &lt;translation&gt;Parameter write&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Command&lt;/source&gt;
        &lt;translation&gt;Command&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;All&lt;/source&gt;
        &lt;translation&gt;All&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Sent&lt;/source&gt;
        &lt;translation&gt;Sent&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Answered&lt;/source&gt;
        &lt;translation&gt;Answered&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Failed&lt;/source&gt;
        &lt;translation&gt;Failed&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Timed out&lt;/source&gt;
        &lt;translation&gt;Timed out&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Re-sent&lt;/source&gt;
        &lt;translation&gt;Re-sent&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Bad checksum&lt;/source&gt;
        &lt;translation&gt;Bad checksum&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Wrong address&lt;/source&gt;
        &lt;translation&gt;Wrong address&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Wrong transaction&lt;/source&gt;
        &lt;translation&gt;Wrong transaction&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Wrong unit&lt;/source&gt;
        &lt;translation&gt;Wrong unit&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Malformed&lt;/source&gt;
        &lt;translation&gt;Malformed&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Exception answers&lt;/source&gt;
        &lt;translation&gt;Exception answers&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Bytes out&lt;/source&gt;
        &lt;translation&gt;Bytes out&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Bytes in&lt;/source&gt;
        &lt;translation&gt;Bytes in&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Round trip, mean (ms)&lt;/source&gt;
        &lt;translation&gt;Round trip, mean (ms)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Round trip up to %1 ms&lt;/source&gt;
        &lt;translation&gt;Round trip up to %1 ms&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Round trip over %1 ms&lt;/source&gt;
        &lt;translation&gt;Round trip over %1 ms&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Reset&lt;/source&gt;
        &lt;translation&gt;Reset&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1: %2&lt;/source&gt;
        &lt;translation&gt;%1: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;other: %1&lt;/source&gt;
        &lt;translation&gt;other: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Exception codes: none&lt;/source&gt;
        &lt;translation&gt;Exception codes: none&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Exception codes: %1&lt;/source&gt;
        &lt;translation&gt;Exception codes: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;No requests in the last five minutes&lt;/source&gt;
        &lt;translation&gt;No requests in the last five minutes&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 % of %2 requests answered in the last five minutes&lt;/source&gt;
        &lt;translation&gt;%1 % of %2 requests answered in the last five minutes&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;MainWindow&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;MainWindow&lt;/source&gt;
        &lt;translation&gt;MainWindow&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;QTabBar::tab { height: 26px; }&lt;/source&gt;
        &lt;translation&gt;QTabBar::tab { height: 26px; }&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Curve view&lt;/source&gt;
        &lt;translation&gt;Curve view&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Show the time(m):&lt;/source&gt;
        &lt;translation&gt;Time span(min):&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;1000&lt;/source&gt;
        &lt;translation&gt;1000&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Basic information&lt;/source&gt;
        &lt;translation&gt;Basic information&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image:url(:/Images/Images/128X128/PV1.png)&lt;/source&gt;
        &lt;translation&gt;image:url(:/Images/Images/128X128/PV1.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image: url(:/Images/Images/4.png)&lt;/source&gt;
        &lt;translation&gt;image: url(:/Images/Images/4.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image: url(:/Images/Images/128X128/1234.png)&lt;/source&gt;
        &lt;translation&gt;image: url(:/Images/Images/128X128/1234.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image:url(:/Images/Images/4.png)&lt;/source&gt;
        &lt;translation&gt;image:url(:/Images/Images/4.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image:url(:/Images/Images/128X128/load1.png)&lt;/source&gt;
        &lt;translation&gt;image:url(:/Images/Images/128X128/load1.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image: url(:/Images/Images/2.png)&lt;/source&gt;
        &lt;translation&gt;image: url(:/Images/Images/2.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;image: url(:/Images/Images/128X128/Battery1.png)&lt;/source&gt;
        &lt;translation&gt;image: url(:/Images/Images/128X128/Battery1.png)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Internal temperature：       ℃&lt;/source&gt;
        &lt;translation&gt;Internal temperature：       ℃&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;-00&lt;/source&gt;
        &lt;translation&gt;-00&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Component&lt;/source&gt;
        &lt;translation&gt;PV module&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Voltage:                 V&lt;/source&gt;
        &lt;translation&gt;Voltage:                 V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;000.00&lt;/source&gt;
        &lt;translation&gt;000.00&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Current:                 A&lt;/source&gt;
        &lt;translation&gt;Current:                 A&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Power:                   W&lt;/source&gt;
        &lt;translation&gt;Power:                   W&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;State:        &lt;/source&gt;
        &lt;translation&gt;State:        &lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;NO&lt;/source&gt;
        &lt;translation&gt;NO&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Called power：&lt;/source&gt;
        &lt;translation&gt;Rated power：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;0000001&lt;/source&gt;
        &lt;translation&gt;0000001&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Efficiency:              %&lt;/source&gt;
        &lt;translation&gt;Efficiency:              %&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;00.00&lt;/source&gt;
        &lt;translation&gt;00.00&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery info&lt;/source&gt;
        &lt;translation&gt;Battery info&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Voltage:                V&lt;/source&gt;
        &lt;translation&gt;Voltage:                V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Current:                A&lt;/source&gt;
        &lt;translation&gt;Current:                A&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Stages：&lt;/source&gt;
        &lt;translation&gt;Stage：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Bulk&lt;/source&gt;
        &lt;translation&gt;Bulk&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;System：           V&lt;/source&gt;
        &lt;translation&gt;System：           V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;000&lt;/source&gt;
        &lt;translation&gt;000&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Capacity：          %&lt;/source&gt;
        &lt;translation&gt;Capacity：          %&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Temperature：       ℃&lt;/source&gt;
        &lt;translation&gt;Temperature：       ℃&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load info&lt;/source&gt;
        &lt;translation&gt;Load info&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Voltage:                  V&lt;/source&gt;
        &lt;translation&gt;Voltage:                  V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Current:                  A&lt;/source&gt;
        &lt;translation&gt;Current:                  A&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Power generation accumulation：&lt;/source&gt;
        &lt;translation&gt;Power generation accumulation：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Total:                   KAh&lt;/source&gt;
        &lt;translation&gt;Total:                   KAh&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Total:                   MWh&lt;/source&gt;
        &lt;translation&gt;Total:                   MWh&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Electricity accumulation：&lt;/source&gt;
        &lt;translation&gt;Consumption accumulation：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Total:                  KAh&lt;/source&gt;
        &lt;translation&gt;Total:                  KAh&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Total:                  MWh&lt;/source&gt;
        &lt;translation&gt;Total:                  MWh&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Device info：&lt;/source&gt;
        &lt;translation&gt;Device info：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Device rated voltage：                                       V&lt;/source&gt;
        &lt;translation&gt;Device rated voltage：                                       V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;0000&lt;/source&gt;
        &lt;translation&gt;0000&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Device rated charge current：                                      A&lt;/source&gt;
        &lt;translation&gt;Device rated charge current：                                      A&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Device rated discharge current：                                         A&lt;/source&gt;
        &lt;translation&gt;Device rated discharge current：                                         A&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Version info：&lt;/source&gt;
        &lt;translation&gt;Version info：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Unknow&lt;/source&gt;
        &lt;translation&gt;Unknown&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Device model：&lt;/source&gt;
        &lt;translation&gt;Device model：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Device serial number：&lt;/source&gt;
        &lt;translation&gt;Device serial number：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;0000-0000-0000-0000&lt;/source&gt;
        &lt;translation&gt;0000-0000-0000-0000&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Factory：&lt;/source&gt;
        &lt;translation&gt;Factory：&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Send command&lt;/source&gt;
        &lt;translation&gt;Send command&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;color: rgb(255, 0, 0);&lt;/source&gt;
        &lt;translation&gt;color: rgb(255, 0, 0);&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;&lt;!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0//EN" "http://www.w3.org/TR/REC-html40/strict.dtd"&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'宋体'; font-size:10pt; font-weight:600; font-style:normal;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:400;"&gt;00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;&lt;/source&gt;
        &lt;translation&gt;&lt;!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0//EN" "http://www.w3.org/TR/REC-html40/strict.dtd"&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name="qrichtext" content="1" /&gt;&lt;style type="text/css"&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=" font-family:'宋体'; font-size:10pt; font-weight:600; font-style:normal;"&gt;
&lt;p style=" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:12pt; font-weight:400;"&gt;00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Receive command&lt;/source&gt;
        &lt;translation&gt;Receive command&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Read configuration&lt;/source&gt;
        &lt;translation&gt;Read configuration&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Write configuration&lt;/source&gt;
        &lt;translation&gt;Write configuration&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;One-click read&lt;/source&gt;
        &lt;translation&gt;One-click read&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;One-click write&lt;/source&gt;
        &lt;translation&gt;One-click write&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;one-click write&lt;/source&gt;
        &lt;translation&gt;One-click write&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Float charge voltage(V)&lt;/source&gt;
        &lt;translation&gt;Float charge voltage(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;000.0&lt;/source&gt;
        &lt;translation&gt;000.0&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;read&lt;/source&gt;
        &lt;translation&gt;read&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;write&lt;/source&gt;
        &lt;translation&gt;write&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Absorb charge voltage(V)&lt;/source&gt;
        &lt;translation&gt;Absorb charge voltage(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Equalize charge voltage(V)&lt;/source&gt;
        &lt;translation&gt;Equalize charge voltage(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Aborb charge time(M) &lt;/source&gt;
        &lt;translation&gt;Absorb charge time(M) &lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Equalize charge time(M) &lt;/source&gt;
        &lt;translation&gt;Equalize charge time(M) &lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Temperature compensation&lt;/source&gt;
        &lt;translation&gt;Temperature compensation&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;-0&lt;/source&gt;
        &lt;translation&gt;-0&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Lithium battery capacity(AH)&lt;/source&gt;
        &lt;translation&gt;Lithium battery capacity(AH)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;0000.0&lt;/source&gt;
        &lt;translation&gt;0000.0&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Lithium battery (CV)&lt;/source&gt;
        &lt;translation&gt;Lithium battery (CV)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Charge limit(V)&lt;/source&gt;
        &lt;translation&gt;Charge limit(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Low voltage protection(V)&lt;/source&gt;
        &lt;translation&gt;Low voltage protection(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Low voltage recovery(V)&lt;/source&gt;
        &lt;translation&gt;Low voltage recovery(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Over voltage protection(V)&lt;/source&gt;
        &lt;translation&gt;Over voltage protection(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Over voltage recovery(V)&lt;/source&gt;
        &lt;translation&gt;Over voltage recovery(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;System voltage:&lt;/source&gt;
        &lt;translation&gt;System voltage:&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Automatic&lt;/source&gt;
        &lt;translation&gt;Automatic&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Fixed 12V&lt;/source&gt;
        &lt;translation&gt;Fixed 12V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Fixed 24V&lt;/source&gt;
        &lt;translation&gt;Fixed 24V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Fixed 36V&lt;/source&gt;
        &lt;translation&gt;Fixed 36V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Fixed 48V&lt;/source&gt;
        &lt;translation&gt;Fixed 48V&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery type:&lt;/source&gt;
        &lt;translation&gt;Battery type:&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Customize&lt;/source&gt;
        &lt;translation&gt;Customize&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;GEL&lt;/source&gt;
        &lt;translation&gt;GEL&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;FLD&lt;/source&gt;
        &lt;translation&gt;FLD&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;SEAL&lt;/source&gt;
        &lt;translation&gt;SEAL&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;LI&lt;/source&gt;
        &lt;translation&gt;LI&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;LIP&lt;/source&gt;
        &lt;translation&gt;LIP&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Baud rate:&lt;/source&gt;
        &lt;translation&gt;Baud rate:&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;4800&lt;/source&gt;
        &lt;translation&gt;4800&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;9600&lt;/source&gt;
        &lt;translation&gt;9600&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;14400&lt;/source&gt;
        &lt;translation&gt;14400&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;19200&lt;/source&gt;
        &lt;translation&gt;19200&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;38400&lt;/source&gt;
        &lt;translation&gt;38400&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;43000&lt;/source&gt;
        &lt;translation&gt;43000&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;57600&lt;/source&gt;
        &lt;translation&gt;57600&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;76800&lt;/source&gt;
        &lt;translation&gt;76800&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;115200&lt;/source&gt;
        &lt;translation&gt;115200&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;One-click delete&lt;/source&gt;
        &lt;translation&gt;One-click delete&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Enable all&lt;/source&gt;
        &lt;translation&gt;Enable all&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Remove the total power generation(KAh)&lt;/source&gt;
        &lt;translation&gt;Clear the total generation(KAh)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Remove the total power generation(WMh)&lt;/source&gt;
        &lt;translation&gt;Clear the total generation(MWh)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Clear the total release cable(KAh)&lt;/source&gt;
        &lt;translation&gt;Clear the total discharge(KAh)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Clear the total release cable(MWh)&lt;/source&gt;
        &lt;translation&gt;Clear the total discharge(MWh)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load mode&lt;/source&gt;
        &lt;translation&gt;Load mode&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Normal&lt;/source&gt;
        &lt;translation&gt;Normal&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Light time&lt;/source&gt;
        &lt;translation&gt;Light time&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Light&lt;/source&gt;
        &lt;translation&gt;Light&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Light on(V)&lt;/source&gt;
        &lt;translation&gt;Light on(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Light off(V)&lt;/source&gt;
        &lt;translation&gt;Light off(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Night time(M)&lt;/source&gt;
        &lt;translation&gt;Night time(M)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Self-check error&lt;/source&gt;
        &lt;translation&gt;Self-check error&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Parameter not calibration&lt;/source&gt;
        &lt;translation&gt;Parameter not calibrated&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery temperature&lt;/source&gt;
        &lt;translation&gt;Battery temperature&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;internal temperature&lt;/source&gt;
        &lt;translation&gt;Internal temperature&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV not connected&lt;/source&gt;
        &lt;translation&gt;PV not connected&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV over&lt;/source&gt;
        &lt;translation&gt;PV over&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;internal over hear&lt;/source&gt;
        &lt;translation&gt;Internal overheat&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery Over&lt;/source&gt;
        &lt;translation&gt;Battery Over&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Short circut&lt;/source&gt;
        &lt;translation&gt;Short circuit&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Over load&lt;/source&gt;
        &lt;translation&gt;Over load&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Low voltage&lt;/source&gt;
        &lt;translation&gt;Low voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load on&lt;/source&gt;
        &lt;translation&gt;Load on&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load off&lt;/source&gt;
        &lt;translation&gt;Load off&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Reset&lt;/source&gt;
        &lt;translation&gt;Reset&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Restart&lt;/source&gt;
        &lt;translation&gt;Restart&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV Voltage&lt;/source&gt;
        &lt;translation&gt;PV Voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery Voltage&lt;/source&gt;
        &lt;translation&gt;Battery Voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load Voltage&lt;/source&gt;
        &lt;translation&gt;Load Voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Charging Current&lt;/source&gt;
        &lt;translation&gt;Charging Current&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Discharge Current&lt;/source&gt;
        &lt;translation&gt;Discharge Current&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Time&lt;/source&gt;
        &lt;translation&gt;Time&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Voltage(V)&lt;/source&gt;
        &lt;translation&gt;Voltage(V)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Current(A)&lt;/source&gt;
        &lt;translation&gt;Current(A)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV Voltage:%1V
Battery Voltage:%2V
Load Voltage:%3V
Charging Current:%4A
Discharge Current:%5A
Time:%6&lt;/source&gt;
        &lt;translation&gt;PV Voltage:%1V
Battery Voltage:%2V
Load Voltage:%3V
Charging Current:%4A
Discharge Current:%5A
Time:%6&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Stop&lt;/source&gt;
        &lt;translation&gt;Stop&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Unkown&lt;/source&gt;
        &lt;translation&gt;Unknown&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00&lt;/source&gt;
        &lt;translation&gt;00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Connect&lt;/source&gt;
        &lt;translation&gt;Connect&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Disonnect&lt;/source&gt;
        &lt;translation&gt;Disconnect&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Setting&lt;/source&gt;
        &lt;translation&gt;Setting&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;The serial port failed to open, please resched the serial port!&lt;/source&gt;
        &lt;translation&gt;The serial port failed to open, please recheck the serial port!&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;min&lt;/source&gt;
        &lt;translation&gt;min&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;kept in whole hours&lt;/source&gt;
        &lt;translation&gt;kept in whole hours&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 to %2 %3&lt;/source&gt;
        &lt;translation&gt;%1 to %2 %3&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;read only&lt;/source&gt;
        &lt;translation&gt;read only&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Not connected: %1 is "%2", not a number from %3 to %4. Correct it under Setting.&lt;/source&gt;
        &lt;translation&gt;Not connected: %1 is "%2", not a number from %3 to %4. Correct it under Setting.&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;MqttConnection&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: the CA file %1 cannot be read&lt;/source&gt;
        &lt;translation&gt;MQTT: the CA file %1 cannot be read&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: a client certificate needs cert_file, key_file and ca_file together&lt;/source&gt;
        &lt;translation&gt;MQTT: a client certificate needs cert_file, key_file and ca_file together&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: %1 cannot be read&lt;/source&gt;
        &lt;translation&gt;MQTT: %1 cannot be read&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: the client cannot be created&lt;/source&gt;
        &lt;translation&gt;MQTT: the client cannot be created&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: TLS with CA file %1 cannot be set up: %2&lt;/source&gt;
        &lt;translation&gt;MQTT: TLS with CA file %1 cannot be set up: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;the client certificate or key is not usable&lt;/source&gt;
        &lt;translation&gt;the client certificate or key is not usable&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: the network thread cannot start: %1&lt;/source&gt;
        &lt;translation&gt;MQTT: the network thread cannot start: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;bad user name or password&lt;/source&gt;
        &lt;translation&gt;bad user name or password&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;not authorised&lt;/source&gt;
        &lt;translation&gt;not authorised&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;the TLS handshake failed&lt;/source&gt;
        &lt;translation&gt;the TLS handshake failed&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;host name not found&lt;/source&gt;
        &lt;translation&gt;host name not found&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;no answer in time&lt;/source&gt;
        &lt;translation&gt;no answer in time&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;closed by the broker&lt;/source&gt;
        &lt;translation&gt;closed by the broker&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message numerus="yes"&gt;
        &lt;source&gt;retrying in %n s&lt;/source&gt;
        &lt;translation&gt;
            &lt;numerusform&gt;retrying in %n s&lt;/numerusform&gt;
            &lt;numerusform&gt;retrying in %n s&lt;/numerusform&gt;
        &lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: connection to %1 lost (%2); %3&lt;/source&gt;
        &lt;translation&gt;MQTT: connection to %1 lost (%2); %3&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: broker %1 refused the connection: %2; %3&lt;/source&gt;
        &lt;translation&gt;MQTT: broker %1 refused the connection: %2; %3&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: TLS with %1 failed (CA file %2): %3; %4&lt;/source&gt;
        &lt;translation&gt;MQTT: TLS with %1 failed (CA file %2): %3; %4&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: cannot connect to %1: %2; %3&lt;/source&gt;
        &lt;translation&gt;MQTT: cannot connect to %1: %2; %3&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;MqttPublisher&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: %1 holds the broker password and other users can read it (chmod 600 %1)&lt;/source&gt;
        &lt;translation&gt;MQTT: %1 holds the broker password and other users can read it (chmod 600 %1)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: connecting to %1&lt;/source&gt;
        &lt;translation&gt;MQTT: connecting to %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;MQTT: connected to %1, publishing under %2/%3&lt;/source&gt;
        &lt;translation&gt;MQTT: connected to %1, publishing under %2/%3&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;OperatorFeedback&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Solar Charge Controller Monitor&lt;/source&gt;
        &lt;translation&gt;Solar Charge Controller Monitor&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Connecting to %1 ...&lt;/source&gt;
        &lt;translation&gt;Connecting to %1 ...&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Connected to %1&lt;/source&gt;
        &lt;translation&gt;Connected to %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Disconnected&lt;/source&gt;
        &lt;translation&gt;Disconnected&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 refused the connection&lt;/source&gt;
        &lt;translation&gt;%1 refused the connection&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 cannot be reached (%2)&lt;/source&gt;
        &lt;translation&gt;%1 cannot be reached (%2)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;No answer from %1: the connection timed out&lt;/source&gt;
        &lt;translation&gt;No answer from %1: the connection timed out&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 closed the connection&lt;/source&gt;
        &lt;translation&gt;%1 closed the connection&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Serial port %1 was lost (%2)&lt;/source&gt;
        &lt;translation&gt;Serial port %1 was lost (%2)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Serial port %1 failed to open (%2)&lt;/source&gt;
        &lt;translation&gt;Serial port %1 failed to open (%2)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Connection to %1 failed (%2)&lt;/source&gt;
        &lt;translation&gt;Connection to %1 failed (%2)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;No link chosen: pick Serial or Ethernet under Setting&lt;/source&gt;
        &lt;translation&gt;No link chosen: pick Serial or Ethernet under Setting&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Port: %1&lt;/source&gt;
        &lt;translation&gt;Port: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Reason: %1&lt;/source&gt;
        &lt;translation&gt;Reason: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Your user may not use this port. Add it to the dialout group (sudo usermod -aG dialout $USER), then log in again.&lt;/source&gt;
        &lt;translation&gt;Your user may not use this port. Add it to the dialout group (sudo usermod -aG dialout $USER), then log in again.&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;done&lt;/source&gt;
        &lt;translation&gt;done&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;no answer from the controller&lt;/source&gt;
        &lt;translation&gt;no answer from the controller&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;illegal function&lt;/source&gt;
        &lt;translation&gt;illegal function&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;illegal data address&lt;/source&gt;
        &lt;translation&gt;illegal data address&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;illegal data value&lt;/source&gt;
        &lt;translation&gt;illegal data value&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;device failure&lt;/source&gt;
        &lt;translation&gt;device failure&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;exception code %1 (%2)&lt;/source&gt;
        &lt;translation&gt;exception code %1 (%2)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;exception code %1&lt;/source&gt;
        &lt;translation&gt;exception code %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;not available on this controller type&lt;/source&gt;
        &lt;translation&gt;not available on this controller type&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;refused: read the block first&lt;/source&gt;
        &lt;translation&gt;refused: read the block first&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;value refused&lt;/source&gt;
        &lt;translation&gt;value refused&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;link down: press Connect first&lt;/source&gt;
        &lt;translation&gt;link down: press Connect first&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 - %2&lt;/source&gt;
        &lt;translation&gt;%1 - %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 - connecting to %2&lt;/source&gt;
        &lt;translation&gt;%1 - connecting to %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1 - not connected&lt;/source&gt;
        &lt;translation&gt;%1 - not connected&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Version %2&lt;/p&gt;&lt;p&gt;Built with Qt %3 (running %4) and QCustomPlot %5.&lt;/p&gt;&lt;p&gt;Keys: Ctrl+, Setting; Ctrl+L Connect/Disconnect; Ctrl+1 and Ctrl+2 the tabs; Ctrl+Shift+R Read configuration; Ctrl+Shift+W Write configuration.&lt;/p&gt;&lt;/source&gt;
        &lt;translation&gt;&lt;h3&gt;%1&lt;/h3&gt;&lt;p&gt;Version %2&lt;/p&gt;&lt;p&gt;Built with Qt %3 (running %4) and QCustomPlot %5.&lt;/p&gt;&lt;p&gt;Keys: Ctrl+, Setting; Ctrl+L Connect/Disconnect; Ctrl+1 and Ctrl+2 the tabs; Ctrl+Shift+R Read configuration; Ctrl+Shift+W Write configuration.&lt;/p&gt;&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1: done&lt;/source&gt;
        &lt;translation&gt;%1: done&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Failed: %1&lt;/source&gt;
        &lt;translation&gt;Failed: %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;%1: %2&lt;/source&gt;
        &lt;translation&gt;%1: %2&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Read every parameter (Ctrl+Shift+R)&lt;/source&gt;
        &lt;translation&gt;Read every parameter (Ctrl+Shift+R)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Write every parameter (Ctrl+Shift+W)&lt;/source&gt;
        &lt;translation&gt;Write every parameter (Ctrl+Shift+W)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Ctrl+%1&lt;/source&gt;
        &lt;translation&gt;Ctrl+%1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;About&lt;/source&gt;
        &lt;translation&gt;About&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;About %1&lt;/source&gt;
        &lt;translation&gt;About %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;No serial port is set: choose one under Setting.&lt;/source&gt;
        &lt;translation&gt;No serial port is set: choose one under Setting.&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Two devices seem to answer at address %1: their values are not shown. Give each controller its own address.&lt;/source&gt;
        &lt;translation&gt;Two devices seem to answer at address %1: their values are not shown. Give each controller its own address.&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;SiteTableModel&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Address</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>PV (W)</source>
        <translation>PV (W)</translation>
    </message>
    <message>
        <source>Battery (V)</source>
        <translation>Battery (V)</translation>
    </message>
    <message>
        <source>Battery (%)</source>
        <translation>Battery (%)</translation>
    </message>
    <message>
        <source>Load (W)</source>
        <translation>Load (W)</translation>
    </message>
    <message>
        <source>Charging stage</source>
        <translation>Charging stage</translation>
    </message>
    <message>
        <source>Lamps</source>
        <translation>Lamps</translation>
    </message>
    <message>
        <source>Energy today (kWh)</source>
        <translation>Energy today (kWh)</translation>
    </message>
    <message>
        <source>Answered</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>answering</source>
        <translation>answering</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>none</source>
        <translation>none</translation>
    </message>
</context>
<context>
    <name>WebPage</name>
    <message>
        <source>PV voltage</source>
        <translation>PV voltage</translation>
    </message>
    <message>
        <source>PV current</source>
        <translation>PV current</translation>
    </message>
    <message>
        <source>PV power</source>
        <translation>PV power</translation>
    </message>
    <message>
        <source>Battery voltage</source>
        <translation>Battery voltage</translation>
    </message>
    <message>
        <source>Battery current</source>
        <translation>Battery current</translation>
    </message>
    <message>
        <source>Battery temperature</source>
        <translation>Battery temperature</translation>
    </message>
    <message>
        <source>Battery capacity</source>
        <translation>Battery capacity</translation>
    </message>
    <message>
        <source>Load voltage</source>
        <translation>Load voltage</translation>
    </message>
    <message>
        <source>Load current</source>
        <translation>Load current</translation>
    </message>
    <message>
        <source>Load power</source>
        <translation>Load power</translation>
    </message>
    <message>
        <source>Internal temperature</source>
        <translation>Internal temperature</translation>
    </message>
    <message>
        <source>Generated charge total</source>
        <translation>Generated charge total</translation>
    </message>
    <message>
        <source>Consumed charge total</source>
        <translation>Consumed charge total</translation>
    </message>
    <message>
        <source>Generated energy total</source>
        <translation>Generated energy total</translation>
    </message>
    <message>
        <source>Consumed energy total</source>
        <translation>Consumed energy total</translation>
    </message>
    <message>
        <source>answering</source>
        <translation>answering</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>none</source>
        <translation>none</translation>
    </message>
    <message>
        <source>generated</source>
        <translation>generated</translation>
    </message>
    <message>
        <source>consumed</source>
        <translation>consumed</translation>
    </message>
    <message>
        <source>Energy by day (kWh)</source>
        <translation>Energy by day (kWh)</translation>
    </message>
    <message>
        <source>Energy by month (kWh)</source>
        <translation>Energy by month (kWh)</translation>
    </message>
    <message>
        <source>Address %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>Solar site</source>
        <translation>Solar site</translation>
    </message>
    <message>
        <source>No device yet.</source>
        <translation>No device yet.</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Charging stage</source>
        <translation>Charging stage</translation>
    </message>
    <message>
        <source>Lamps</source>
        <translation>Lamps</translation>
    </message>
    <message>
        <source>Energy today</source>
        <translation>Energy today</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Basic information</source>
        <translation>Basic information</translation>
    </message>
    <message>
        <source>PV state</source>
        <translation>PV state</translation>
    </message>
    <message>
        <source>Curves</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>24 hours</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>The logger does not record a history.</source>
        <translation>The logger does not record a history.</translation>
    </message>
    <message>
        <source>Energy</source>
        <translation>Energy</translation>
    </message>
    <message>
        <source>Identity</source>
        <translation>Identity</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Answered</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Sent again</source>
        <translation>Sent again</translation>
    </message>
    <message>
        <source>Timed out</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>Answered in the last 5 minutes</source>
        <translation>Answered in the last 5 minutes</translation>
    </message>
    <message>
        <source>Mean answer time</source>
        <translation>Mean answer time</translation>
    </message>
    <message>
        <source>No device at this address.</source>
        <translation>No device at this address.</translation>
    </message>
</context>
<context>
    <name>WindowSite</name>
    <message>
        <source>Not connected: %1. Correct [bus] in %2.</source>
        <translation>PV voltage&lt;/source&gt;
        &lt;translation&gt;PV voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV current&lt;/source&gt;
        &lt;translation&gt;PV current&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV power&lt;/source&gt;
        &lt;translation&gt;PV power&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery voltage&lt;/source&gt;
        &lt;translation&gt;Battery voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery current&lt;/source&gt;
        &lt;translation&gt;Battery current&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery temperature&lt;/source&gt;
        &lt;translation&gt;Battery temperature&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery capacity&lt;/source&gt;
        &lt;translation&gt;Battery capacity&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load voltage&lt;/source&gt;
        &lt;translation&gt;Load voltage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load current&lt;/source&gt;
        &lt;translation&gt;Load current&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Load power&lt;/source&gt;
        &lt;translation&gt;Load power&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Internal temperature&lt;/source&gt;
        &lt;translation&gt;Internal temperature&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Generated charge total&lt;/source&gt;
        &lt;translation&gt;Generated charge total&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Consumed charge total&lt;/source&gt;
        &lt;translation&gt;Consumed charge total&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Generated energy total&lt;/source&gt;
        &lt;translation&gt;Generated energy total&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Consumed energy total&lt;/source&gt;
        &lt;translation&gt;Consumed energy total&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;answering&lt;/source&gt;
        &lt;translation&gt;answering&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;offline&lt;/source&gt;
        &lt;translation&gt;offline&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;none&lt;/source&gt;
        &lt;translation&gt;none&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;generated&lt;/source&gt;
        &lt;translation&gt;generated&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;consumed&lt;/source&gt;
        &lt;translation&gt;consumed&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Energy by day (kWh)&lt;/source&gt;
        &lt;translation&gt;Energy by day (kWh)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Energy by month (kWh)&lt;/source&gt;
        &lt;translation&gt;Energy by month (kWh)&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Address %1&lt;/source&gt;
        &lt;translation&gt;Address %1&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Solar site&lt;/source&gt;
        &lt;translation&gt;Solar site&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;No device yet.&lt;/source&gt;
        &lt;translation&gt;No device yet.&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Battery&lt;/source&gt;
        &lt;translation&gt;Battery&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Charging stage&lt;/source&gt;
        &lt;translation&gt;Charging stage&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Lamps&lt;/source&gt;
        &lt;translation&gt;Lamps&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Energy today&lt;/source&gt;
        &lt;translation&gt;Energy today&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Site&lt;/source&gt;
        &lt;translation&gt;Site&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Basic information&lt;/source&gt;
        &lt;translation&gt;Basic information&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;PV state&lt;/source&gt;
        &lt;translation&gt;PV state&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Curves&lt;/source&gt;
        &lt;translation&gt;Curves&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;24 hours&lt;/source&gt;
        &lt;translation&gt;24 hours&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;7 days&lt;/source&gt;
        &lt;translation&gt;7 days&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;The logger does not record a history.&lt;/source&gt;
        &lt;translation&gt;The logger does not record a history.&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Energy&lt;/source&gt;
        &lt;translation&gt;Energy&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Identity&lt;/source&gt;
        &lt;translation&gt;Identity&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Model&lt;/source&gt;
        &lt;translation&gt;Model&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Serial number&lt;/source&gt;
        &lt;translation&gt;Serial number&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Version&lt;/source&gt;
        &lt;translation&gt;Version&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Maker&lt;/source&gt;
        &lt;translation&gt;Maker&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Link&lt;/source&gt;
        &lt;translation&gt;Link&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Answered&lt;/source&gt;
        &lt;translation&gt;Answered&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Failed&lt;/source&gt;
        &lt;translation&gt;Failed&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Sent again&lt;/source&gt;
        &lt;translation&gt;Sent again&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Timed out&lt;/source&gt;
        &lt;translation&gt;Timed out&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Answered in the last 5 minutes&lt;/source&gt;
        &lt;translation&gt;Answered in the last 5 minutes&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;Mean answer time&lt;/source&gt;
        &lt;translation&gt;Mean answer time&lt;/translation&gt;
    &lt;/message&gt;
    &lt;message&gt;
        &lt;source&gt;No device at this address.&lt;/source&gt;
        &lt;translation&gt;No device at this address.&lt;/translation&gt;
    &lt;/message&gt;
&lt;/context&gt;
&lt;context&gt;
    &lt;name&gt;WindowSite&lt;/name&gt;
    &lt;message&gt;
        &lt;source&gt;Not connected: %1. Correct [bus] in %2.</translation>
    </message>
    <message>
        <source>Not connected: %1</source>
        <translation>Not connected: %1</translation>
    </message>
    <message>
        <source>answering</source>
        <translation>answering</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>Address %1: %2</source>
        <translation>Address %1: %2</translation>
    </message>
    <message>
        <source>Address %1: %2, %3</source>
        <translation>Address %1: %2, %3</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Ctrl+%1</source>
        <translation>Ctrl+%1</translation>
    </message>
</context>
<context>
    <name>YieldView</name>
    <message>
        <source>History</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Ctrl+%1</source>
        <translation>Ctrl+%1</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>Generated (kWh)</source>
        <translation>Generated (kWh)</translation>
    </message>
    <message>
        <source>Consumed (kWh)</source>
        <translation>Consumed (kWh)</translation>
    </message>
    <message>
        <source>Lowest battery voltage (V)</source>
        <translation>Lowest battery voltage (V)</translation>
    </message>
    <message>
        <source>Highest battery voltage (V)</source>
        <translation>Highest battery voltage (V)</translation>
    </message>
    <message>
        <source>Click a day to see its curve</source>
        <translation>Click a day to see its curve</translation>
    </message>
    <message>
        <source>Energy (kWh)</source>
        <translation>Energy (kWh)</translation>
    </message>
    <message>
        <source>Battery voltage (V)</source>
        <translation>Battery voltage (V)</translation>
    </message>
    <message>
        <source>Generated</source>
        <translation>Generated</translation>
    </message>
    <message>
        <source>Consumed</source>
        <translation>Consumed</translation>
    </message>
    <message>
        <source>Lowest battery voltage</source>
        <translation>Lowest battery voltage</translation>
    </message>
    <message>
        <source>Highest battery voltage</source>
        <translation>Highest battery voltage</translation>
    </message>
    <message>
        <source>The last %1 days of the controller at address %2. Click a day to see its curve.</source>
        <translation>The last %1 days of the controller at address %2. Click a day to see its curve.</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>Readings cover less than 90 %</source>
        <translation>Readings cover less than 90 %</translation>
    </message>
    <message>
        <source>%1: generated %2 kWh, consumed %3 kWh, readings cover %4 %</source>
        <translation>%1: generated %2 kWh, consumed %3 kWh, readings cover %4 %</translation>
    </message>
    <message>
        <source>The last %1 months of the controller at address %2.</source>
        <translation>The last %1 months of the controller at address %2.</translation>
    </message>
    <message>
        <source>The last %1 years of the controller at address %2.</source>
        <translation>The last %1 years of the controller at address %2.</translation>
    </message>
    <message>
        <source>Coverage (%)</source>
        <translation>Coverage (%)</translation>
    </message>
</context>
<context>
    <name>app_setting_Dialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Communication mode</source>
        <translation>Communication mode</translation>
    </message>
    <message>
        <source>Serial.</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Port：</source>
        <translation>Port：</translation>
    </message>
    <message>
        <source>COM1</source>
        <translation>COM1</translation>
    </message>
    <message>
        <source>COM2</source>
        <translation>COM2</translation>
    </message>
    <message>
        <source>COM3</source>
        <translation>COM3</translation>
    </message>
    <message>
        <source>COM4</source>
        <translation>COM4</translation>
    </message>
    <message>
        <source>COM5</source>
        <translation>COM5</translation>
    </message>
    <message>
        <source>COM6</source>
        <translation>COM6</translation>
    </message>
    <message>
        <source>COM7</source>
        <translation>COM7</translation>
    </message>
    <message>
        <source>COM8</source>
        <translation>COM8</translation>
    </message>
    <message>
        <source>COM9</source>
        <translation>COM9</translation>
    </message>
    <message>
        <source>COM10</source>
        <translation>COM10</translation>
    </message>
    <message>
        <source>COM11</source>
        <translation>COM11</translation>
    </message>
    <message>
        <source>COM12</source>
        <translation>COM12</translation>
    </message>
    <message>
        <source>COM13</source>
        <translation>COM13</translation>
    </message>
    <message>
        <source>COM14</source>
        <translation>COM14</translation>
    </message>
    <message>
        <source>COM15</source>
        <translation>COM15</translation>
    </message>
    <message>
        <source>COM16</source>
        <translation>COM16</translation>
    </message>
    <message>
        <source>COM17</source>
        <translation>COM17</translation>
    </message>
    <message>
        <source>COM18</source>
        <translation>COM18</translation>
    </message>
    <message>
        <source>COM19</source>
        <translation>COM19</translation>
    </message>
    <message>
        <source>COM20</source>
        <translation>COM20</translation>
    </message>
    <message>
        <source>COM21</source>
        <translation>COM21</translation>
    </message>
    <message>
        <source>COM22</source>
        <translation>COM22</translation>
    </message>
    <message>
        <source>COM23</source>
        <translation>COM23</translation>
    </message>
    <message>
        <source>COM24</source>
        <translation>COM24</translation>
    </message>
    <message>
        <source>COM25</source>
        <translation>COM25</translation>
    </message>
    <message>
        <source>COM26</source>
        <translation>COM26</translation>
    </message>
    <message>
        <source>COM27</source>
        <translation>COM27</translation>
    </message>
    <message>
        <source>COM28</source>
        <translation>COM28</translation>
    </message>
    <message>
        <source>COM29</source>
        <translation>COM29</translation>
    </message>
    <message>
        <source>COM30</source>
        <translation>COM30</translation>
    </message>
    <message>
        <source>COM31</source>
        <translation>COM31</translation>
    </message>
    <message>
        <source>COM32</source>
        <translation>COM32</translation>
    </message>
    <message>
        <source>COM33</source>
        <translation>COM33</translation>
    </message>
    <message>
        <source>COM34</source>
        <translation>COM34</translation>
    </message>
    <message>
        <source>COM35</source>
        <translation>COM35</translation>
    </message>
    <message>
        <source>COM36</source>
        <translation>COM36</translation>
    </message>
    <message>
        <source>COM37</source>
        <translation>COM37</translation>
    </message>
    <message>
        <source>COM38</source>
        <translation>COM38</translation>
    </message>
    <message>
        <source>COM39</source>
        <translation>COM39</translation>
    </message>
    <message>
        <source>COM40</source>
        <translation>COM40</translation>
    </message>
    <message>
        <source>Porter rate：</source>
        <translation>Baud rate：</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>14400</source>
        <translation>14400</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>43000</source>
        <translation>43000</translation>
    </message>
    <message>
        <source>56000</source>
        <translation>56000</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>SlaveAddress：</source>
        <translation>Bus address：</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>11</source>
        <translation>11</translation>
    </message>
    <message>
        <source>12</source>
        <translation>12</translation>
    </message>
    <message>
        <source>13</source>
        <translation>13</translation>
    </message>
    <message>
        <source>14</source>
        <translation>14</translation>
    </message>
    <message>
        <source>15</source>
        <translation>15</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>17</source>
        <translation>17</translation>
    </message>
    <message>
        <source>18</source>
        <translation>18</translation>
    </message>
    <message>
        <source>19</source>
        <translation>19</translation>
    </message>
    <message>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <source>21</source>
        <translation>21</translation>
    </message>
    <message>
        <source>22</source>
        <translation>22</translation>
    </message>
    <message>
        <source>23</source>
        <translation>23</translation>
    </message>
    <message>
        <source>24</source>
        <translation>24</translation>
    </message>
    <message>
        <source>25</source>
        <translation>25</translation>
    </message>
    <message>
        <source>26</source>
        <translation>26</translation>
    </message>
    <message>
        <source>27</source>
        <translation>27</translation>
    </message>
    <message>
        <source>28</source>
        <translation>28</translation>
    </message>
    <message>
        <source>29</source>
        <translation>29</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
    <message>
        <source>31</source>
        <translation>31</translation>
    </message>
    <message>
        <source>32</source>
        <translation>32</translation>
    </message>
    <message>
        <source>33</source>
        <translation>33</translation>
    </message>
    <message>
        <source>34</source>
        <translation>34</translation>
    </message>
    <message>
        <source>35</source>
        <translation>35</translation>
    </message>
    <message>
        <source>36</source>
        <translation>36</translation>
    </message>
    <message>
        <source>37</source>
        <translation>37</translation>
    </message>
    <message>
        <source>38</source>
        <translation>38</translation>
    </message>
    <message>
        <source>39</source>
        <translation>39</translation>
    </message>
    <message>
        <source>40</source>
        <translation>40</translation>
    </message>
    <message>
        <source>Ethernet.</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>IP Address：</source>
        <translation>IP Address：</translation>
    </message>
    <message>
        <source>Communication protocol</source>
        <translation>Communication protocol</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>TCP_Modbus</source>
        <translation>TCP Modbus</translation>
    </message>
    <message>
        <source>Modbus</source>
        <translation>Modbus</translation>
    </message>
    <message>
        <source>Controller type</source>
        <translation>Controller type</translation>
    </message>
    <message>
        <source>PWM</source>
        <translation>PWM</translation>
    </message>
    <message>
        <source>MPPT</source>
        <translation>MPPT</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1:
%2</source>
        <translation>The settings could not be saved to %1:
%2</translation>
    </message>
    <message>
        <source>Record history</source>
        <translation>Record history</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>no serial number</translation>
    </message>
    <message>
        <source>serial number %1</source>
        <translation>serial number %1</translation>
    </message>
</context>
<context>
    <name>com_protocol_solar</name>
    <message>
        <source>Customize</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>GEL</source>
        <translation>GEL</translation>
    </message>
    <message>
        <source>FLD</source>
        <translation>FLD</translation>
    </message>
    <message>
        <source>SEAL</source>
        <translation>SEAL</translation>
    </message>
    <message>
        <source>LI</source>
        <translation>LI</translation>
    </message>
    <message>
        <source>LIP</source>
        <translation>LIP</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Fixed 12V</source>
        <translation>Fixed 12V</translation>
    </message>
    <message>
        <source>Fixed 24V</source>
        <translation>Fixed 24V</translation>
    </message>
    <message>
        <source>Fixed 36V</source>
        <translation>Fixed 36V</translation>
    </message>
    <message>
        <source>Fixed 48V</source>
        <translation>Fixed 48V</translation>
    </message>
    <message>
        <source>Fixed 60V</source>
        <translation>Fixed 60V</translation>
    </message>
    <message>
        <source>Fixed 72V</source>
        <translation>Fixed 72V</translation>
    </message>
    <message>
        <source>Fixed 84V</source>
        <translation>Fixed 84V</translation>
    </message>
    <message>
        <source>Fixed 96V</source>
        <translation>Fixed 96V</translation>
    </message>
    <message>
        <source>Fixed 108V</source>
        <translation>Fixed 108V</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Light time</source>
        <translation>Light time</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Timing</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>Bulk</source>
        <translation>Bulk</translation>
    </message>
    <message>
        <source>Absorb</source>
        <translation>Absorb</translation>
    </message>
    <message>
        <source>Float</source>
        <translation>Float</translation>
    </message>
    <message>
        <source>Equalize</source>
        <translation>Equalize</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>BULK</source>
        <translation>BULK</translation>
    </message>
    <message>
        <source>MPPT</source>
        <translation>MPPT</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>CV</source>
        <translation>CV</translation>
    </message>
    <message>
        <source>LOW</source>
        <translation>LOW</translation>
    </message>
    <message>
        <source>Generating</source>
        <translation>Generating</translation>
    </message>
    <message>
        <source>Hight</source>
        <translation>High</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>14400</source>
        <translation>14400</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>43000</source>
        <translation>43000</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>76800</source>
        <translation>76800</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>56000</source>
        <translation>56000</translation>
    </message>
    <message>
        <source>已加密</source>
        <translation>Encrypted</translation>
    </message>
    <message>
        <source>未加密</source>
        <translation>Unencrypted</translation>
    </message>
    <message>
        <source>已校准</source>
        <translation>Calibrated</translation>
    </message>
    <message>
        <source>未校准</source>
        <translation>Not calibrated</translation>
    </message>
</context>
</TS>
