// The simulated window from start to saved workbook, read back without any program
// but this one: sample, stop, save the real-time table as .xlsx through the window's
// own dialog, then open the workbook's ZIP container (zlib's inflate), read its sheet
// and compare every cell with the table. It needs nothing of the system beside the
// program's own libraries, so it runs the same on Linux and under Wine on Windows.

#include "app/mainwindow.h"
#include "sim/siminstrument.h"
#include "testsupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

#include <map>

namespace {

// The entries of a ZIP file by name, inflated. Empty when the file is not a ZIP
// container this reader understands (stored or deflated entries), with `why` set.
std::map<QString, QByteArray> unzip(const QByteArray &zip, QString *why)
{
    std::map<QString, QByteArray> entries;
    const auto u16 = [&](int at) { return at + 2 <= zip.size() ? qFromLittleEndian<quint16>(zip.constData() + at) : 0; };
    const auto u32 = [&](int at) { return at + 4 <= zip.size() ? qFromLittleEndian<quint32>(zip.constData() + at) : 0; };
    // The end of the central directory: its signature within the last 64 KiB + 22 bytes.
    int end = -1;
    for (int at = zip.size() - 22; at >= 0 && at >= zip.size() - 22 - 65535; --at)
        if (u32(at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0) {
        *why = QStringLiteral("no end of central directory");
        return {};
    }
    const int count = u16(end + 10);
    int at = int(u32(end + 16));
    for (int i = 0; i < count; ++i) {
        if (u32(at) != 0x02014b50) {
            *why = QStringLiteral("central directory entry %1 is broken").arg(i);
            return {};
        }
        const int method = u16(at + 10);
        const int packed = int(u32(at + 20));
        const int size = int(u32(at + 24));
        const int nameLength = u16(at + 28);
        const int extra = u16(at + 30);
        const int comment = u16(at + 32);
        const int local = int(u32(at + 42));
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        if (u32(local) != 0x04034b50) {
            *why = QStringLiteral("%1: no local header").arg(name);
            return {};
        }
        const int data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = zip.mid(data, packed);
        if (method == 0) {
            entries[name] = raw;
            continue;
        }
        if (method != 8) {
            *why = QStringLiteral("%1: compression method %2").arg(name).arg(method);
            return {};
        }
        QByteArray out(size, '\0');
        z_stream stream {};
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        stream.avail_in = uInt(raw.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const bool inflated = inflateInit2(&stream, -MAX_WBITS) == Z_OK && inflate(&stream, Z_FINISH) == Z_STREAM_END
            && stream.total_out == uLong(size);
        inflateEnd(&stream);
        if (!inflated) {
            *why = QStringLiteral("%1 does not inflate to %2 bytes").arg(name).arg(size);
            return {};
        }
        entries[name] = out;
    }
    return entries;
}

// "B3" -> row 2, column 1.
bool cellPosition(const QStringRef &reference, int *row, int *column)
{
    int c = 0;
    int i = 0;
    while (i < reference.size() && reference.at(i).isUpper())
        c = c * 26 + (reference.at(i++).unicode() - 'A' + 1);
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    *row = r - 1;
    *column = c - 1;
    return ok && c > 0 && r > 0;
}

// The text of every cell of a sheet (inline strings, shared strings and numbers as
// written), row by row.
QVector<QStringList> sheetCells(const QByteArray &sheet, const QStringList &shared)
{
    QVector<QStringList> cells;
    QXmlStreamReader xml(sheet);
    int row = -1;
    int column = -1;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            if (!cellPosition(xml.attributes().value(QLatin1String("r")), &row, &column))
                return {};
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if ((xml.name() == QLatin1String("t") && type == QLatin1String("inlineStr"))
                   || xml.name() == QLatin1String("v")) {
            QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (type == QLatin1String("s"))
                text = shared.value(text.toInt());
            while (cells.size() <= row)
                cells.append(QStringList());
            while (cells[row].size() <= column)
                cells[row].append(QString());
            cells[row][column] += text;
        }
    }
    return cells;
}

QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return strings;
}

} // namespace

class TestSavedWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sampledTableSavedAndReadBack();
};

void TestSavedWorkbook::initTestCase()
{
    testsupport::configureOnce();
    // The save dialog as a widget the test can answer (Windows would show its own).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestSavedWorkbook::sampledTableSavedAndReadBack()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sampled.xlsx"));

    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    testsupport::widget<QSpinBox>(window, "spinBox")->setValue(100);
    testsupport::widget<QPushButton>(window, "readbackBtn")->click();
    QVERIFY(window.isConnected());
    QStandardItemModel *table = testsupport::tableModel(window, "tableView");
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() >= 5, 20000);
    testsupport::widget<QPushButton>(window, "pushButton")->click();
    QVERIFY(!window.isSampling());
    QTRY_COMPARE(sim::SimInstrument::instance().openHandleCount(), 0);

    // The file name typed into the window's save dialog; "No" to opening it now.
    testsupport::ModalAnswerer answerer;
    bool asked = false;
    answerer.answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            asked = true;
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(path);
            else
                dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            testsupport::ModalAnswerer::pressButton(box, QMessageBox::No);
        }
    };
    testsupport::widget<QPushButton>(window, "saveRealBtn")->click();
    QVERIFY2(asked, "no save dialog");

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QString why;
    const std::map<QString, QByteArray> entries = unzip(file.readAll(), &why);
    QVERIFY2(!entries.empty(), qPrintable(why));
    const auto sheet = entries.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet != entries.end());
    const auto shared = entries.find(QStringLiteral("xl/sharedStrings.xml"));
    const QVector<QStringList> cells =
            sheetCells(sheet->second, shared == entries.end() ? QStringList() : sharedStrings(shared->second));

    // The header, then every row as the table shows it, cell for cell.
    QCOMPARE(cells.size(), table->rowCount() + 1);
    for (int c = 0; c < table->columnCount(); ++c)
        QCOMPARE(cells[0].value(c), table->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(cells[r + 1].value(c), table->item(r, c)->text());
    // A reading of the simulated instrument made it, with its unit.
    QVERIFY2(cells[1].join(QLatin1Char(' ')).contains(QStringLiteral("Ω")), qPrintable(cells[1].join(QLatin1Char(' '))));
}

QTEST_MAIN(TestSavedWorkbook)
#include "tst_savedworkbook.moc"
