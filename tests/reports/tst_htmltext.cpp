#include "reports/HtmlText.h"

#include <QTest>
#include <iconv.h>

// The page's text conversion: Windows-1251 checked against the C library's
// own table of the code page, and the escaping of catalogue text.
class tst_HtmlText : public QObject {
    Q_OBJECT

private slots:
    void everyByteOfTheCodePage();
    void cellText_data();
    void cellText();
};

namespace {

// The character the C library reads for one Windows-1251 byte; 0 when it reads none.
char32_t libraryCharacterOf(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    if (cd == iconv_t(-1))
        return 0;
    char in[1] = {char(byte)};
    char32_t out = 0;
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return rc == size_t(-1) ? 0 : out;
}

} // namespace

void tst_HtmlText::everyByteOfTheCodePage()
{
    QVERIFY2(libraryCharacterOf(0xC0) == U'А', "the C library has no CP1251 table");
    int mapped = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char32_t c = libraryCharacterOf((unsigned char)byte);
        if (c == 0)
            continue; // 0x98 holds no character
        ++mapped;
        const QString text = QString::fromUcs4(&c, 1);
        QCOMPARE(HtmlText::toWindows1251(text), QByteArray(1, char(byte)));
    }
    QCOMPARE(mapped, 127);
}

void tst_HtmlText::cellText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("plain");   // toWindows1251
    QTest::addColumn<QByteArray>("escaped"); // escaped

    QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
    QTest::newRow("Cyrillic and ASCII") << QStringLiteral("Ёж-1 я") << QByteArray("\xa8\xe6-1 \xff")
                                        << QByteArray("\xa8\xe6-1 \xff");
    QTest::newRow("markup") << QStringLiteral("<b>\"A&B\"</b>") << QByteArray("<b>\"A&B\"</b>")
                            << QByteArray("&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;");
    QTest::newRow("an entity typed as text stays text") << QStringLiteral("&nbsp;") << QByteArray("&nbsp;")
                                                        << QByteArray("&amp;nbsp;");
    QTest::newRow("apostrophe and blanks kept") << QStringLiteral(" 'x'  ") << QByteArray(" 'x'  ")
                                                << QByteArray(" 'x'  ");
    QTest::newRow("outside the code page") << QStringLiteral("Zäh ✓") << QByteArray("Z&#228;h &#10003;")
                                           << QByteArray("Z&#228;h &#10003;");
    QTest::newRow("beyond the basic plane") << QStringLiteral("🧱") << QByteArray("&#129521;")
                                            << QByteArray("&#129521;");
    // Found by fuzzing: a line break in a name split its row's line on the page.
    QTest::newRow("line breaks") << QStringLiteral("А\r\nБ\nВ") << QByteArray("\xc0\r\n\xc1\n\xc2")
                                 << QByteArray("\xc0&#13;&#10;\xc1&#10;\xc2");
    QTest::newRow("half a surrogate pair") << QString(QChar(0xD83E)) + QLatin1Char('x') << QByteArray("&#65533;x")
                                           << QByteArray("&#65533;x");
}

void tst_HtmlText::cellText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, escaped);

    QCOMPARE(HtmlText::toWindows1251(text), plain);
    QCOMPARE(HtmlText::escaped(text), escaped);
    // Appending goes after what is there and leaves it alone.
    QByteArray line("<td>");
    HtmlText::appendEscaped(line, text);
    QCOMPARE(line, QByteArray("<td>") + escaped);
}

QTEST_MAIN(tst_HtmlText)
#include "tst_htmltext.moc"
