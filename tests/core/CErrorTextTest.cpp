#include "CCodePage.h"
#include "CErrorLog.h"
#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "HomeFolderFixture.h"

#include <QRegularExpression>

class CErrorTextFile : public HomeFolderTest {
protected:
    const QString csv = QStringLiteral("CSV/ErroTextRiesenie.csv");
    CErrorText load(const QByteArray &content)
    {
        write(csv, content);
        return CErrorText(at(csv), at(QStringLiteral("ErrorLogFile.log")));
    }
};

TEST_F(CErrorTextFile, MissingFileLeavesTheCatalogueEmpty)
{
    const CErrorText texts(at(csv));
    EXPECT_TRUE(texts.entries().isEmpty());
    // Never an empty message: the number is named instead.
    EXPECT_EQ(texts.getErrorMsg(3), CErrorText::missingText(3));
    EXPECT_TRUE(texts.getErrorMsg(3).contains(QLatin1String("3")));
    EXPECT_FALSE(QFileInfo::exists(CErrorLog::fileName()));
}

TEST_F(CErrorTextFile, ReadsNumberedTexts)
{
    const CErrorText texts = load("Kod;Text\n"
                                  "12;text s  medzerami \n"
                                  "3;musí byť vyplnené\r\n"
                                  "3;druhý text trojky\n"
                                  "X;písmeno\n"
                                  "5;prvá;zvyšok\n"
                                  "bez bodkočiarky\n"
                                  "\n"
                                  "7;\n");
    EXPECT_EQ(texts.getErrorMsg(12), QStringLiteral("text s  medzerami "));
    EXPECT_EQ(texts.getErrorMsg(3), QStringLiteral("musí byť vyplnené")); // the first of a repeated number
    EXPECT_EQ(texts.getErrorMsg(-1), QStringLiteral("písmeno"));
    EXPECT_EQ(texts.getErrorMsg(5), QStringLiteral("prvá"));
    EXPECT_EQ(texts.getErrorMsg(7), CErrorText::missingText(7)); // listed without a text
    EXPECT_EQ(texts.getErrorMsg(99), CErrorText::missingText(99));
    EXPECT_EQ(texts.entries().size(), 6);
}

TEST_F(CErrorTextFile, HeaderOnlyContentParsesToNothing)
{
    EXPECT_TRUE(CErrorText::parse(QStringLiteral("1;this header line is skipped\n")).isEmpty());
    EXPECT_TRUE(CErrorText::parse(QString()).isEmpty());
}

// A file that yields no numbered message would show every message empty: it is unreadable, logged, and
// the start shows a built-in text naming it.
TEST_F(CErrorTextFile, FileWithoutANumberedLineIsUnreadable)
{
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"random bytes", noise},
        {"another format", "Kod\tText\n1\tprvý\n2\tdruhý\n"},
        {"only the header", "Kod;Text\n"},
        {"no line at all", ""},
        {"numbers that are no numbers", "Kod;Text\nX;písmeno\n0;nula\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(at(QStringLiteral("ErrorLogFile.log")));
        try {
            load(c.content);
            ADD_FAILURE() << "accepted";
        } catch (const CKolvaryException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("CErrorText.readErrorTextExcel "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(at(csv))) << e.message().toStdString();
            EXPECT_TRUE(QString::fromUtf8(read(QStringLiteral("ErrorLogFile.log"))).contains(e.message()));
        }
    }
    const QString shown = CErrorText::unreadableText(at(csv));
    EXPECT_TRUE(shown.contains(at(csv)));
    // The file is left as it was for the administrator to look at.
    EXPECT_EQ(read(csv), QByteArray("Kod;Text\nX;písmeno\n0;nula\n"));
}

TEST_F(CErrorTextFile, LegacyFileInWindows1250)
{
    // "Rodné číslo" in Windows-1250: é = E9, č = E8, í = ED.
    const CErrorText texts = load("Kod;Text\n10;Rodn\xE9 \xE8\xEDslo\n");
    EXPECT_EQ(texts.getErrorMsg(10), QStringLiteral("Rodné číslo"));
    const CErrorText utf8 = load(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Kod;Text\n10;Rodné číslo\n").toUtf8());
    EXPECT_EQ(utf8.getErrorMsg(10), QStringLiteral("Rodné číslo"));
}

TEST_F(CErrorTextFile, UnreadableFileIsLoggedAndRaised)
{
    QDir().mkpath(at(csv)); // a folder where the file should be
    try {
        CErrorText texts(at(csv));
        FAIL() << "an unreadable message file must be reported";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CErrorText.readErrorTextExcel EInOutError - ")))
            << e.message().toStdString();
        const QString log = QString::fromUtf8(read(QStringLiteral("ErrorLogFile.log")));
        const QRegularExpression line(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d - (.*)\r\n$"));
        const auto m = line.match(log);
        ASSERT_TRUE(m.hasMatch()) << log.toStdString();
        EXPECT_EQ(m.captured(1), e.message());
    }
}

// The refusals of a lost lock (53), an outage (54) and a full disk (56) say what the message file says,
// as every numbered message does; 53 takes its second wording, and the first when the file has one only.
TEST_F(CErrorTextFile, RefusalsTakeTheirWordsFromTheFile)
{
    const CErrorText texts = load("Kod;Text\n"
                                  "53;Iný práve upravuje\n"
                                  "54;Spojenie vypadlo, nič sa neuložilo\n"
                                  "53;Prevzal ho iný\n"
                                  "56;Disk je plný\n");
    struct Case {
        CRefusal refusal;
        int number;
        QString text;
    };
    for (const Case &c : {Case{CRefusal::lostLock(QStringLiteral("Zmluva"), 7, texts), 53, QStringLiteral("Zmluva-7-Prevzal ho iný")},
                          Case{CRefusal::connectionLost(texts), 54, QStringLiteral("Spojenie vypadlo, nič sa neuložilo")},
                          Case{CRefusal::diskFull(texts), 56, QStringLiteral("Disk je plný")}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.refusal.number(), c.number);
        EXPECT_EQ(c.refusal.message(), c.text);
    }
    EXPECT_EQ(texts.getErrorMsg(53), QStringLiteral("Iný práve upravuje"));
    const CErrorText older = load("Kod;Text\n53;Iný práve upravuje\n");
    EXPECT_EQ(CRefusal::lostLock(QStringLiteral("Najomnik"), 2, older).message(), QStringLiteral("Najomnik-2-Iný práve upravuje"));
}

TEST(CErrorTextShipped, EveryMessageHasAText)
{
    const CErrorText texts(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"));
    for (int n = 1; n <= 72; ++n)
        EXPECT_NE(texts.getErrorMsg(n), CErrorText::missingText(n)) << n;
    // 53 twice: a record another user holds now, and one taken meanwhile under a lost lock.
    EXPECT_EQ(texts.entries().size(), 73);
    QFile file(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CCodePage::isValidUtf8(file.readAll()));
    // Texts that others continue keep their closing blank.
    EXPECT_TRUE(texts.getErrorMsg(8).endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(texts.getErrorMsg(6).endsWith(QLatin1Char(' ')));
    // The refusals of an outage and a full disk say that nothing was saved and the values stay; a lost
    // lock's, that the record is to be opened again.
    for (int n : {54, 56}) {
        EXPECT_TRUE(texts.getErrorMsg(n).contains(QStringLiteral("neuložili"))) << n;
        EXPECT_TRUE(texts.getErrorMsg(n).contains(QStringLiteral("zostávajú v okne"))) << n;
    }
    EXPECT_TRUE(texts.getErrorMsg(53, 1).contains(QStringLiteral("otvorte záznam znova")));
    EXPECT_NE(texts.getErrorMsg(53, 1), texts.getErrorMsg(53));
}

// An entry of the error log is one line, whatever line breaks and tabs its text carries (the client
// libraries' messages have them); the spaces within a line stay as they are.
TEST(CErrorLogLine, EntryIsOneLine)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const struct {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n"),
         QStringLiteral("server closed the connection unexpectedly This probably means the server terminated abnormally")},
        {QStringLiteral("ERROR:  prepared statement \"x\" does not exist\r\n(42P26) QPSQL: Unable"),
         QStringLiteral("ERROR:  prepared statement \"x\" does not exist (42P26) QPSQL: Unable")},
        {QStringLiteral("Chyba   bez zalomenia"), QStringLiteral("Chyba   bez zalomenia")},
        {QStringLiteral("Správa ??? "), QStringLiteral("Správa ??? ")},
    };
    for (const auto &c : cases) {
        const QString line = CErrorLog::line(c.text, when);
        EXPECT_EQ(line, CErrorLog::line(QString(), when) + c.expected) << c.text.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\t')));
    }
}
