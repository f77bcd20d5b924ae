/*
 * Sends real messages to an SMTP server that a Python script runs on the loopback, and reads them
 * back with Python's e-mail parser, so the sender is judged by a reader that shares no code with
 * it. A sender is given its port and certificate file first; setSettings() then does the sending,
 * and getResultEmail(), loginDenied() and getErrorMsg() tell how it ended. The server leaves the
 * messages and a login log as files in a temporary folder, where the tests look for what arrived.
 * Header tests need no server and call the static header functions directly. The last tests drive
 * the e-mail window, with callbacks in place of its dialogs.
 */
#include "TempHome.h"
#include "DamagedFiles.h"
#include "ModalAnswer.h"
#include "CEmailSettings.h"
#include "CIniFile.h"
#include "CSendCustomEmail.h"
#include "TFEmailVlastny.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
// The server is started with this user and password and the senders log in with the same two,
// except where a test wants a refusal or leaves the password out.
const QString kUser = QStringLiteral("obec");
const QString kPassword = QStringLiteral("tajne-Heslo7");

// The macro has to expand to a string literal, because it is joined with the path at compile time.
// The script is run from the source tree, which must therefore still be there when the tests run.
QString serverScript() { return QStringLiteral(KOLVARY_SOURCE_DIR "/tests/reports/smtp_test_server.py"); }

// A self-signed certificate for 127.0.0.1 that the tests trust through the CA file setting.
struct Certificate {
    // The folder with the certificate and key is deleted together with this object, so it has to
    // outlive every server and sender that was given its paths.
    QTemporaryDir dir;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
    // True only when openssl started, ended by itself within the wait and returned 0. If the
    // program is not installed, waitForFinished() gives false and so does this.
    bool make()
    {
        QProcess p;
        p.start(QStringLiteral("openssl"),
                                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                  QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                  QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert()});
        return p.waitForFinished(kEventWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// The loopback SMTP server of tests/reports/smtp_test_server.py.
class SmtpServer {
public:
    // A null certificate starts the server without TLS. A server that could not start or did not
    // answer in time leaves the port at 0 and raises no error here, so a test has to check the
    // port before it reads anything into a failed send.
    SmtpServer(const Certificate *tls)
    {
        QStringList args{serverScript(), QStringLiteral("--out"), out.path(), QStringLiteral("--user"), kUser,
                         QStringLiteral("--password"), kPassword};
        if (tls)
            args << QStringLiteral("--cert") << tls->cert() << QStringLiteral("--key") << tls->key();
        process.start(kPython, args);
        // The server prints its port once it takes connections.
        for (const QDeadlineTimer limit(kEventWaitMs); !process.canReadLine() && process.state() != QProcess::NotRunning && !limit.hasExpired();)
            process.waitForReadyRead(int(qMax<qint64>(1, limit.remainingTime())));
        // Only a complete line is read, so a port number that has arrived in part is never taken.
        // Text that is no number also gives 0, the same as a failed start.
        if (process.canReadLine())
            port = process.readLine().trimmed().toInt();
    }
    // Ends the server by closing its standard input and kills it if it is still running after the
    // wait. The second wait collects a killed process before its QProcess is destroyed; for one
    // that has already ended it returns at once.
    ~SmtpServer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(kEventWaitMs))
            process.kill();
        process.waitForFinished(kEventWaitMs);
    }
    // Reads the folder anew at each call and sorts by file name. A test that sends several
    // messages takes the last name as the newest, so the names have to sort in the order of
    // arrival.
    QStringList messages() const { return QDir(out.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name); }
    // A log that does not exist reads as empty. The tests take an empty log as the sign that no
    // login reached the server.
    QByteArray authLog() const
    {
        QFile f(out.filePath(QStringLiteral("auth.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An index past the end gives an empty file name and not an assertion, so the number of
    // messages is checked before this is called.
    QString message(int i) const { return out.filePath(messages().value(i)); }

    // Declared before the process, and so destroyed after it: the folder is removed once the
    // server that writes into it is gone.
    QTemporaryDir out;
    QProcess process;
    int port = 0;
};

// Decodes a received message with Python's own e-mail parser: prints the subject and the body,
// writes the attachment to attachmentPath.
QStringList decode(const QString &eml, const QString &attachmentPath)
{
    // Prints one line each for the subject, the body and the attachments. Line ends inside the
    // body become "|" to keep it on its one line; the third line is the number of attachments and
    // the first one's name, as in "1 záloha obce.zip".
    const QString script = QStringLiteral(
        "import email, email.policy, sys\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "print(str(m['subject']))\n"
        "print(m.get_body(('plain',)).get_content().strip().replace('\\n', '|'))\n"
        "att = [p for p in m.iter_attachments()]\n"
        "print(len(att), att[0].get_filename() if att else '')\n"
        "if att: open(sys.argv[2], 'wb').write(att[0].get_content())\n");
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), script, eml, attachmentPath});
    p.waitForFinished(kEventWaitMs);
    // Empty lines are dropped, so an empty subject would move the later ones up, and a script that
    // failed gives too few lines. The caller checks for exactly three before it looks at any of
    // them.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The certificate is made once and shared by the suite, while the home folder is a member and so
// is new for each test: settings written by one test are not seen by the next.
class EmailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cert = new Certificate;
        ASSERT_TRUE(cert->make()) << "openssl could not make the test certificate";
    }
    static void TearDownTestSuite()
    {
        delete cert;
        cert = nullptr;
    }

    // Gives a sender that trusts the test certificate. The connection is set before the sender is
    // returned because setSettings(), which the test calls next, already connects.
    CSendCustomEmail sender(int port, int timeout = 60) const
    {
        CSendCustomEmail s;
        s.setConnection(port, cert->cert(), timeout);
        return s;
    }

    static Certificate *cert;
    TempHome home;
};
Certificate *EmailTest::cert = nullptr;

TEST_F(EmailTest, MailWithLargeAttachmentAndSlovakSubjectArrivesWhole)
{
    SmtpServer server(cert);
    ASSERT_GT(server.port, 0);
    // 1,048,576 random bytes practically surely hold zero bytes, line ends and bytes above 127, so
    // a cut at a zero, a changed line end or a lost eighth bit would show in the comparison.
    QByteArray bytes(1024 * 1024, '\0');
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->generate());
    const QString zip = home.filePath(QStringLiteral("záloha obce.zip"));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before sending, since bytes still in the buffer would be missing from the file the
    // sender reads.
    f.close();

    const QString subject = QStringLiteral("Záloha cintorínov – Ľubica, Šťastná, Žilina: údaje za rok 2026 a ďalšie prílohy");
    CSendCustomEmail s = sender(server.port);
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"),
                  QStringLiteral("podpora@example.sk, archiv@example.sk"), subject, zip, kUser, kPassword,
                  {QStringLiteral("Dobrý deň,"), QStringLiteral("v prílohe posielame zálohu.")});
    ASSERT_TRUE(s.getResultEmail()) << qPrintable(s.getErrorMsg());
    ASSERT_EQ(server.messages().size(), 1);

    const QString received = home.filePath(QStringLiteral("received.bin"));
    const QStringList decoded = decode(server.message(0), received);
    // A fatal check, because the lines below are taken by position.
    ASSERT_EQ(decoded.size(), 3) << qPrintable(decoded.join('\n'));
    EXPECT_EQ(decoded.at(0), subject);
    EXPECT_EQ(decoded.at(1), QStringLiteral("Dobrý deň,|v prílohe posielame zálohu."));
    EXPECT_EQ(decoded.at(2), QStringLiteral("1 záloha obce.zip"));
    QFile back(received);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of bytes.
    EXPECT_TRUE(back.readAll() == bytes);
}

// Attachments with Slovak names, as Python's strict parser reads them: the message is 7-bit ASCII
// throughout, carries a Date and a Message-ID, and each attachment its name, its type and its bytes.
TEST_F(EmailTest, AttachmentNamesTypesAndBytesSurviveAStrictParser)
{
    SmtpServer server(cert);
    ASSERT_GT(server.port, 0);
    // The names cover one with diacritics, a dash and a length beyond one header line, one with
    // quotation marks that must be escaped, and a plain one. The second column is the type the
    // sender must derive from the extension.
    const struct {
        const char *name;
        const char *type;
    } files[] = {{"Zoznam zosnulých – Ľubietová, Šťastná ulica č. 5 a ďalšie údaje za rok 2026.pdf", "application/pdf"},
                 {"Nájomné zmluvy.rtf", "application/rtf"},
                 {"Platby \"2026\".csv", "text/csv"},
                 {"záloha.zip", "application/zip"},
                 {"plain-name.zip", "application/zip"}};
    // With raise_on_defect the parser throws at the first fault in the message, so the script
    // stops and the number of its lines falls short. A text/csv attachment comes back from
    // get_content() as a string, which is why its bytes are taken from the decoded payload.
    const QString script = QStringLiteral(
        "import email, email.policy, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "print('ascii' if all(b < 128 for b in raw) else 'eight-bit')\n"
        "m = email.message_from_bytes(raw, policy=email.policy.default.clone(raise_on_defect=True))\n"
        "print(bool(m['message-id']) and m['message-id'].startswith('<') and m['message-id'].endswith('@lumenorovo.sk>'),"
        " m['date'].datetime is not None)\n"
        "att = list(m.iter_attachments())\n"
        "a = att[0]\n"
        "print(len(att), len(a['content-disposition'].defects))\n"
        "print(a.get_filename())\n"
        "print(a.get_content_type())\n"
        "print(a['content-type'].params.get('name'))\n"
        "open(sys.argv[2], 'wb').write(a.get_content() if isinstance(a.get_content(), bytes) else a.get_payload(decode=True))\n");
    // One server serves all the files, so its messages add up: after the third send there are
    // three and the newest has index 2.
    int sent = 0;
    for (const auto &f : files) {
        const QString name = QString::fromUtf8(f.name);
        SCOPED_TRACE(f.name);
        QByteArray bytes(3000, '\0');
        // The upper bound is exclusive, so the values run from 32 to 126: printable characters
        // with no line end. That is valid content for the text types too, and as one line of 3000
        // it is longer than the 998 characters a mail line may have.
        for (char &b : bytes)
            b = static_cast<char>(QRandomGenerator::global()->bounded(32, 127));
        const QString path = home.filePath(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        CSendCustomEmail s = sender(server.port);
        s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                      QStringLiteral("Príloha"), path, kUser, kPassword, {QStringLiteral("Dobrý deň")});
        ASSERT_TRUE(s.getResultEmail()) << qPrintable(s.getErrorMsg());
        ASSERT_EQ(server.messages().size(), ++sent);
        const QString received = home.filePath(QStringLiteral("received.bin"));
        // Without this a script that wrote nothing would leave the attachment of the round before,
        // and that could be mistaken for this one.
        QFile::remove(received);
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"), script, server.message(sent - 1), received});
        ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
        // Empty lines are kept here, unlike in decode(), because the checks below go by line
        // number.
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 6) << p.readAllStandardError().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("ascii"));
        EXPECT_EQ(lines[1], QStringLiteral("True True"));
        // One attachment, and no defect in its disposition header.
        EXPECT_EQ(lines[2], QStringLiteral("1 0"));
        EXPECT_EQ(lines[3], name);
        EXPECT_EQ(lines[4], QString::fromLatin1(f.type));
        EXPECT_EQ(lines[5], name) << "the name older readers take from the type";
        QFile back(received);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_TRUE(back.readAll() == bytes);
    }
}

// A server whose certificate is not trusted, and a refused login: said in Slovak, libcurl's cause after it.
TEST_F(EmailTest, CertificateAndLoginFailuresAreExplainedInSlovakWithTheirCause)
{
    // Three senders fail against the same server, each for a reason of its own. The server is in
    // order throughout, so the cause lies in what each sender was given.
    SmtpServer server(cert);
    ASSERT_GT(server.port, 0);
    CSendCustomEmail untrusted;
    // With no certificate file of its own the sender falls back on the library's default one,
    // which does not know the self-signed certificate.
    untrusted.setConnection(server.port, QString(), 20);
    untrusted.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                          QStringLiteral("Test"), {}, kUser, kPassword, {QStringLiteral("x")});
    EXPECT_FALSE(untrusted.getResultEmail());
    EXPECT_TRUE(untrusted.getErrorMsg().startsWith(QStringLiteral("Certifikát servera 127.0.0.1 sa nepodarilo overiť")))
        << qPrintable(untrusted.getErrorMsg());
    // The Slovak sentence comes first and the library's own words stand in brackets at the very
    // end, so a clerk can read the one and pass on the other.
    EXPECT_TRUE(untrusted.getErrorMsg().contains(QRegularExpression(QStringLiteral("\\(.*certificate.*\\)$"))))
        << qPrintable(untrusted.getErrorMsg());
    // The certificate is checked before the login, so the server must not have seen the user or
    // the password.
    EXPECT_TRUE(server.authLog().isEmpty());

    // A certificate file that cannot be read is named, so the clerk knows what to mend.
    const QString missing = home.filePath(QStringLiteral("certifikaty/dôvera.pem"));
    // An unreadable file has to be told apart from a certificate that is not trusted: both stop
    // the connection, but the clerk mends them in different places.
    CSendCustomEmail unreadable;
    unreadable.setConnection(server.port, missing, 20);
    unreadable.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                           QStringLiteral("Test"), {}, kUser, kPassword, {QStringLiteral("x")});
    EXPECT_FALSE(unreadable.getResultEmail());
    EXPECT_TRUE(unreadable.getErrorMsg().startsWith(QStringLiteral("Súbor s certifikátmi %1 sa nedá načítať.").arg(missing)))
        << qPrintable(unreadable.getErrorMsg());
    EXPECT_TRUE(server.authLog().isEmpty());
    // Without a file of its own the library's default one is used, and that is the one named.
    EXPECT_EQ(unreadable.certificateFile(), missing);
    EXPECT_FALSE(untrusted.certificateFile().isEmpty());
    EXPECT_TRUE(untrusted.certificateFile().startsWith(QLatin1Char('/'))) << qPrintable(untrusted.certificateFile());

    CSendCustomEmail refused = sender(server.port);
    refused.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                        QStringLiteral("Test"), {}, kUser, QStringLiteral("zle-heslo"), {QStringLiteral("x")});
    // A flag of its own for a refused login lets a caller tell it from other failures without
    // reading the message text.
    EXPECT_TRUE(refused.loginDenied());
    EXPECT_TRUE(refused.getErrorMsg().startsWith(QStringLiteral("Server 127.0.0.1 odmietol prihlásenie používateľa obec")))
        << qPrintable(refused.getErrorMsg());
    EXPECT_TRUE(refused.getErrorMsg().endsWith(QLatin1Char(')')));
    EXPECT_TRUE(server.messages().isEmpty());
}

// The "To" header as Python's e-mail parser reads it: one "display name|address" line per recipient.
QStringList toHeaderAddresses(const QString &eml)
{
    // The parser splits the header into addresses itself, so a header encoded as one blob would
    // give no usable address here, even if a person could still read it once decoded.
    const QString script = QStringLiteral(
        "import email, email.policy, sys\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "for a in m['to'].addresses: print(a.display_name + '|' + a.addr_spec)\n");
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), script, eml});
    p.waitForFinished(kEventWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Recipients as a clerk writes them in the settings: names with diacritics, ";" between them. Each must
// stay an address in the header the recipient's program reads (for replies), not one encoded blob.
TEST_F(EmailTest, RecipientNamesWithDiacriticsKeepTheirAddressesInTheHeader)
{
    SmtpServer server(cert);
    ASSERT_GT(server.port, 0);
    CSendCustomEmail s = sender(server.port);
    // Semicolons and commas both separate recipients within one text. The comma in the last name
    // does not, because that name is in quotation marks.
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"),
                  QStringLiteral("Obecný úrad Ľubica <urad@example.sk>; Ing. Peter Kováč <kovac@example.sk>; archiv@example.sk, "
                                 "\"Ďurčeková, Ľudmila (správa, cintorín)\" <ludmila@example.sk>"),
                  QStringLiteral("Záloha"), {}, kUser, kPassword, {QStringLiteral("x")});
    ASSERT_TRUE(s.getResultEmail()) << qPrintable(s.getErrorMsg());
    ASSERT_EQ(server.messages().size(), 1);
    const QStringList expected{QStringLiteral("Obecný úrad Ľubica|urad@example.sk"), QStringLiteral("Ing. Peter Kováč|kovac@example.sk"),
                               QStringLiteral("|archiv@example.sk"),
                               QStringLiteral("Ďurčeková, Ľudmila (správa, cintorín)|ludmila@example.sk")};
    // Both sides are joined into one UTF-8 text so that a failure prints readable names.
    EXPECT_EQ(toHeaderAddresses(server.message(0)).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// Headers as clerks type them, read back by Python's parser under its strict policy: no defect, no line
// longer than 78 characters, and the subject and every recipient's name and address as typed.
TEST(EmailHeader, EveryHeaderIsFoldedAndReadsBackAsTyped)
{
    // The lengths of the texts in this test are chosen to need folding, in ASCII as well as in
    // Slovak, since the two are written in different ways: plain words are only broken into lines,
    // others are also encoded.
    const QString words119 = QStringLiteral("Oznamenie o skonceni najomneho obdobia hrobove miesto cislo 15 sekcia A rad 3 cintorin Lesna cesta rok 2026 a dalej tri");
    const QString longAsciiName = QStringLiteral("Obecny urad Lumenorovo oddelenie spravy cintorinov a pohrebnictva pre hrobove miesta a najomne zmluvy c 2 a zmluvy");
    QString longSlovak;
    // Each phrase carries the length reached so far: the first has 0 and is 28 characters long, so
    // the second has 28. As no two phrases are alike, a piece lost, doubled or moved by the
    // folding shows in the comparison.
    while (longSlovak.size() < 1119)
        longSlovak += QStringLiteral("Šťastná ďalšia zmluva č. %1, ").arg(longSlovak.size());
    // The cut can fall just after a blank, and a blank at the very end of a header need not
    // survive reading, so it is trimmed off.
    longSlovak = longSlovak.left(1119).trimmed();
    QString longAscii;
    while (longAscii.size() < 1119)
        longAscii += QStringLiteral("Najomna zmluva cislo %1 ").arg(longAscii.size());
    longAscii = longAscii.left(1119).trimmed();
    struct Case {
        const char *what;
        QString to, subject;
        QStringList recipients; // "name|address" as a reader gives them
        // Older versions of Python's parser keep the blank between two encoded words of a name (mail programs
        // drop it as RFC 2047 says, and the blank is written inside the first word): a name with a run of
        // words with diacritics too long for one encoded word is compared with its runs of blanks made single.
        bool blanksDiffer = false;
    };
    // Text that merely looks like an encoded word has to be encoded itself, or a reader would
    // decode it into something else. A remark in brackets after a bare address serves as its name,
    // while after a name it stays part of that name: "Peter (kancelária, 2. poschodie)".
    const Case cases[] = {
        {"plain ASCII", QStringLiteral("Jan Novak <jan@example.sk>"), QStringLiteral("Zmluva 5/2010"),
         {QStringLiteral("Jan Novak|jan@example.sk")}},
        {"Slovak", QStringLiteral("Obecný úrad Ľubica <urad@example.sk>; archiv@example.sk"),
         QStringLiteral("Záloha údajov – ťažké dni"), {QStringLiteral("Obecný úrad Ľubica|urad@example.sk"), QStringLiteral("|archiv@example.sk")}},
        {"long ASCII", longAsciiName + QStringLiteral(" <urad@example.sk>"), words119, {longAsciiName + QStringLiteral("|urad@example.sk")}},
        {"very long ASCII subject", QStringLiteral("a@example.sk"), longAscii, {QStringLiteral("|a@example.sk")}},
        {"very long Slovak subject", QStringLiteral("a@example.sk"), longSlovak, {QStringLiteral("|a@example.sk")}},
        {"a word longer than a line", QStringLiteral("a@example.sk"), QStringLiteral("Subor ") + QString(100, QLatin1Char('x')),
         {QStringLiteral("|a@example.sk")}},
        {"text like encoded words and runs of blanks", QStringLiteral("\"=?UTF-8?B?QQ==?=\" <a@example.sk>"),
         QStringLiteral("=?UTF-8?B?QQ==?= a  b"), {QStringLiteral("=?UTF-8?B?QQ==?=|a@example.sk")}},
        {"names with commas, quotes and comments",
         QStringLiteral("\"Ďurčeková, Ľudmila (správa, cintorín)\" <ludmila@example.sk>, "
                        "\"Novak, Jan \\\"Jano\\\"\" <jan@example.sk>; Peter (kancelária, 2. poschodie) <peter@example.sk>, "
                        "archiv@example.sk (Archív, obec)"),
         QStringLiteral("Zoznam"),
         {QStringLiteral("Ďurčeková, Ľudmila (správa, cintorín)|ludmila@example.sk"),
          QStringLiteral("Novak, Jan \"Jano\"|jan@example.sk"), QStringLiteral("Peter (kancelária, 2. poschodie)|peter@example.sk"),
          QStringLiteral("Archív, obec|archiv@example.sk")}},
        {"a Slovak name longer than an encoded word",
         QStringLiteral("\"Šťastná-Ďurčeková, Ľudmila (správa cintorína, hrobové miesta)\" <ludmila@example.sk>"), QStringLiteral("Zoznam"),
         {QStringLiteral("Šťastná-Ďurčeková, Ľudmila (správa cintorína, hrobové miesta)|ludmila@example.sk")}, true},
    };
    // Lines for long lines and defects are printed only when there are some. A faultless message
    // therefore gives exactly the subject, the recipients in order and the sender, and the whole
    // output can be compared at once.
    const QString script = QStringLiteral(
        "import email, email.policy, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "for line in raw.split(b'\\r\\n'):\n"
        "    if len(line) > 78: print('long', len(line), line[:30])\n"
        "m = email.message_from_bytes(raw, policy=email.policy.strict)\n"
        "for k, v in m.items():\n"
        "    if v.defects: print('defect', k, [type(d).__name__ for d in v.defects])\n"
        "if m.defects: print('defect', [type(d).__name__ for d in m.defects])\n"
        "print('subject', str(m['subject']))\n"
        "for a in m['to'].addresses: print('to', a.display_name + '|' + a.addr_spec)\n"
        "for a in m['from'].addresses: print('from', a.addr_spec)\n");
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CSendCustomEmail::Headers h = CSendCustomEmail::headers(QStringLiteral("obec@lumenorovo.sk"), c.to, c.subject);
        // An input that headers() refuses comes back as a text in error, so this must be empty
        // before the header text is used.
        ASSERT_TRUE(h.error.isEmpty()) << qPrintable(h.error);
        const QString eml = dir.filePath(QStringLiteral("m.eml"));
        // The same file serves all cases; truncating it keeps the end of a longer message from
        // staying behind a shorter one.
        QFile f(eml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The next header is appended directly, so the text from headers() has to end with its own
        // line end. Without one, MIME-Version would run into the last header.
        f.write(h.text + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nx\r\n");
        f.close();
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"), script, eml});
        ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Built in the order in which the script prints: subject, recipients, sender.
        QStringList expected{QStringLiteral("subject ") + c.subject};
        for (const QString &r : c.recipients)
            expected << QStringLiteral("to ") + r;
        expected << QStringLiteral("from obec@lumenorovo.sk");
        QString read = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        QString typed = expected.join(QLatin1Char('\n'));
        if (c.blanksDiffer)
            read.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
        EXPECT_EQ(read.toStdString(), typed.toStdString()) << h.text.constData();
    }
}

// Reads a message (or a part's headers alone) with Python's parser: every header's defects, every line
// longer than 78 characters, then the attachment's name from the disposition and from the type.
QStringList headerFaults(const QString &eml)
{
    // walk() visits the message and each of its parts, or just the one when the file holds a
    // part's headers alone. With nothing wrong only the "name" lines remain, so a caller can
    // compare the output with a single expected line.
    const QString script = QStringLiteral(
        "import email, email.policy, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "m = email.message_from_bytes(raw, policy=email.policy.default)\n"
        "for part in m.walk():\n"
        "    for k, v in part.items():\n"
        "        if v.defects: print('defect', k, [type(d).__name__ for d in v.defects])\n"
        "    if part.defects: print('defect part', [type(d).__name__ for d in part.defects])\n"
        "for line in raw.split(b'\\r\\n'):\n"
        "    if len(line) > 78: print('long', len(line), line[:40])\n"
        "att = [p for p in m.walk() if p.get_content_disposition() == 'attachment']\n"
        "for a in att: print('name', a.get_filename(), '|', a['content-type'].params.get('name'))\n");
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), script, eml});
    p.waitForFinished(kEventWaitMs);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The caller goes on with whatever was printed.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// An address of exactly the given length (up to 259): a local part of 64 characters, the most RFC 5321
// allows, and a domain of three labels of at most 63 and "sk".
QString addressOfLength(int length)
{
    // Takes off the local part, the "@" and five more characters: the two dots between the labels
    // and the ending ".sk". For 254 that leaves 184 letters.
    const int letters = length - 64 - 1 - 5;
    QStringList labels;
    // Spreads the letters so that the three labels add up exactly: 184 gives 61, 61 and 62. The
    // greatest length, 259, leaves 189 letters and three full labels of 63.
    for (int i = 0; i < 3; ++i)
        labels << QString((letters + i) / 3, QLatin1Char('k'));
    return QString(64, QLatin1Char('s')) + QLatin1Char('@') + labels.join(QLatin1Char('.')) + QStringLiteral(".sk");
}

// Slovak names and subjects of 10 to 80 characters, mixed with ASCII words, every length cut from longer
// texts so that the encoded words are split at every kind of place: Python's parser reads each name and
// subject exactly under its default and strict policies and with compat32's decode_header, finds no
// defect, and no line is longer than 78 characters. A split inside a word reads as "Kolv áriek".
TEST(EmailHeader, SlovakNamesAndSubjectsOfEveryLengthReadBackExactly)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed: headers are not read by another program";
    // Names and subjects are taken in pairs by the same index below, so the two lists have to stay
    // equally long.
    const QStringList names{
        QStringLiteral("Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa, správa cintorína Ing. Peter Kováč a syn s.r.o."),
        QStringLiteral("Obecný úrad Kolváriky – oddelenie \"Pokoj\" pre hrobové miesta, Ján Ďurčo st. a Ľudmila Šťastná"),
        QStringLiteral("Mgr. Ľuboš Čierny (správca) a Ťažká Žofia, Kolváriky 12, 900 01 Ôňa pri Dunaji"),
    };
    const QStringList subjects{
        QStringLiteral("Výpoveď nájmu hrobového miesta č. 15/2010 – Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa"),
        QStringLiteral("Žiadosť o predĺženie nájmu: hrob č. 7, sekcia Ľ, rad 3 – Šťastná Ďurčová, cintorín Kolváriky"),
        QStringLiteral("Ďalšia úprava Ľudmilinho hrobového miesta Šťastných-Ďurčovcov už čoskoro, ďakujeme"),
    };
    struct Case {
        QString name, subject;
        QByteArray text;
    };
    QList<Case> cases{{QStringLiteral("Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa"), QStringLiteral("Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa"), {}}};
    // 71 lengths of three texts and the one case above make 214 messages. Trimming after the cut
    // keeps a trailing blank out of the comparison, at the price of some texts being one character
    // shorter than the length says.
    for (int length = 10; length <= 80; ++length)
        for (qsizetype i = 0; i < names.size(); ++i)
            cases << Case{names[i].left(length).trimmed(), subjects[i].left(length).trimmed(), {}};
    QTemporaryDir dir;
    QStringList files;
    for (Case &c : cases) {
        // Inside quotation marks a backslash and a quotation mark are each written with a
        // backslash before them. The backslashes have to be doubled first; in the other order
        // those just added for the quotation marks would be doubled too.
        QString quoted = c.name;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        const CSendCustomEmail::Headers h = CSendCustomEmail::headers(
            QStringLiteral("obec@kolvariky.sk"), QStringLiteral("\"%1\" <najomca@example.sk>, archiv@example.sk").arg(quoted), c.subject);
        ASSERT_TRUE(h.error.isEmpty()) << qPrintable(h.error);
        c.text = h.text;
        // The files are numbered from 0 in the order of the cases, and the script answers in the
        // order of its arguments. That is what lets result i be matched with case i.
        files << dir.filePath(QStringLiteral("%1.eml").arg(files.size()));
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(h.text + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nx\r\n");
    }
    // For each message: its lines longer than 78, the defects of its headers, and the subject and the
    // names as each way of reading gives them.
    const QString script = QStringLiteral(
        "import email, email.policy, email.utils, json, sys\n"
        "from email.header import decode_header, make_header\n"
        "out = []\n"
        "for path in sys.argv[1:]:\n"
        "    raw = open(path, 'rb').read()\n"
        "    r = {'long': [l.decode() for l in raw.split(b'\\r\\n') if len(l) > 78]}\n"
        "    for name, policy in (('default', email.policy.default), ('strict', email.policy.strict)):\n"
        "        try:\n"
        "            m = email.message_from_bytes(raw, policy=policy)\n"
        "            r[name] = [str(m['subject'])] + [a.display_name for a in m['to'].addresses]\n"
        "            r['defects'] = [type(d).__name__ for k in ('subject', 'to', 'from') for d in m[k].defects]\n"
        "        except Exception as e:\n"
        "            r[name] = ['error ' + repr(e)]\n"
        "    m = email.message_from_bytes(raw, policy=email.policy.compat32)\n"
        "    r['compat32'] = [str(make_header(decode_header(m['subject'])))] + \\\n"
        "        [str(make_header(decode_header(n))) for n, a in email.utils.getaddresses(m.get_all('to'))]\n"
        "    out.append(r)\n"
        "print(json.dumps(out))\n");
    // One Python process reads all the messages in a single run. A message the parser cannot read
    // puts an "error" text in place of its subject and names, so it fails its own comparison and
    // does not end the run for the others.
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), script} + files);
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray results = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // Checked before the results are taken by index.
    ASSERT_EQ(results.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QJsonObject r = results[i].toObject();
        SCOPED_TRACE(c.text.toStdString());
        // The second recipient has no name, so the third text is expected to be empty. An extra or
        // a missing recipient would change the number of texts and show as well.
        const QStringList expected{c.subject, c.name, QString()};
        EXPECT_EQ(r[u"long"].toArray().size(), 0);
        EXPECT_EQ(r[u"defects"].toArray().size(), 0);
        for (const char *way : {"default", "strict", "compat32"})
            EXPECT_EQ(r[QLatin1String(way)].toVariant().toStringList().join(QLatin1Char('|')).toStdString(),
                      expected.join(QLatin1Char('|')).toStdString())
                << way;
    }
}

// An address of 254 characters, the longest a mail server takes, is sent as sender and recipient: the
// server is given both, and the headers carry them whole, each alone on a line that is longer than 78
// (within 998) while the name before it keeps to 78. One of 255 is refused (see the test below).
TEST_F(EmailTest, AddressesOfUpTo254CharactersAreSentWhole)
{
    const QString longest = addressOfLength(254);
    // Makes sure of the helper first: with a shorter address the test would pass without touching
    // the limit.
    ASSERT_EQ(longest.size(), 254);
    SmtpServer server(cert);
    ASSERT_GT(server.port, 0);
    CSendCustomEmail s = sender(server.port);
    // The long address is both sender and recipient. The second, short recipient shows that the
    // header goes on correctly after the overlong line.
    s.setSettings(QStringLiteral("127.0.0.1"), longest,
                  QStringLiteral("Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa <%1>, Ján Kováč <kovac@example.sk>").arg(longest),
                  QStringLiteral("Zmluva"), {}, kUser, kPassword, {QStringLiteral("x")});
    ASSERT_TRUE(s.getResultEmail()) << qPrintable(s.getErrorMsg());
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(toHeaderAddresses(server.message(0)).join(QLatin1Char('\n')).toStdString(),
              (QStringLiteral("Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa|") + longest + QStringLiteral("\nJán Kováč|kovac@example.sk")).toStdString());
    QFile f(server.message(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Only the headers are measured, up to the first empty line; the body has rules of its own.
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
    QByteArrayList longLines;
    // Trimming takes off the CR that is left from the split and the blank that begins a folded
    // line, so the length is that of the text alone.
    for (const QByteArray &line : head.split('\n'))
        if (line.trimmed().size() > 78)
            longLines << line.trimmed();
    // Exactly two lines may exceed 78: the sender's with 254 + 8 = 262 characters and the
    // recipient's with 254 + 3 = 257. The recipient's name must not stand on the same line,
    // because it could have been folded off.
    EXPECT_EQ(longLines.join('\n').toStdString(), ("From: <" + longest + ">\n<" + longest + ">,").toStdString());
    // headerFaults() reports long lines too, and here two of them are expected, so only the
    // defects are kept.
    const QStringList defects = headerFaults(server.message(0)).filter(QRegularExpression(QStringLiteral("^defect")));
    EXPECT_TRUE(defects.isEmpty()) << defects.join(QLatin1Char('\n')).toStdString();
}

// A long Slovak attachment name (as files are named after their contracts), a Slovak subject and
// recipients: a strict reader finds no defect in any header, no line is longer than 78 characters, and
// the name reads back whole from both the disposition and the type.
TEST_F(EmailTest, LongSlovakAttachmentNameGivesHeadersWithoutDefectsInShortLines)
{
    // A file name cannot hold "/": the name as the headers carry it is checked by itself first.
    const QString name = QStringLiteral("Šťastná zmluva č. 1/2006 – hrob ďalší.pdf");
    const QString part = home.filePath(QStringLiteral("part.eml"));
    {
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both functions return a header's value alone; the header name and the line end are added
        // here. The file consists of one attachment's headers, which the parser reads as a message
        // of its own.
        f.write("MIME-Version: 1.0\r\nContent-Type: " + CSendCustomEmail::attachmentType(name)
                + "\r\nContent-Disposition: " + CSendCustomEmail::attachmentDisposition(name) + "\r\n\r\nx\r\n");
    }
    // The single "name" line means no defect and no long line, and the same name in the
    // disposition and in the type.
    EXPECT_EQ(headerFaults(part).join(QLatin1Char('\n')).toStdString(), ("name " + name + " | " + name).toStdString());

    SmtpServer server(cert);
    ASSERT_GT(server.port, 0);
    const QString sent = QStringLiteral("Šťastná zmluva č. 1-2006 – hrob ďalší.pdf");
    const QString path = home.filePath(sent);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    CSendCustomEmail s = sender(server.port);
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"),
                  QStringLiteral("Obecný úrad Ľubica – podateľňa pre hrobové miesta <podatelna.hrobove.miesta@example.sk>; "
                                 "Ing. Peter Kováč <kovac@example.sk>"),
                  QStringLiteral("Zmluva o nájme hrobového miesta č. 1/2006 – Šťastná, ďalšie prílohy a údaje za rok 2026"),
                  path, kUser, kPassword, {QStringLiteral("Dobrý deň")});
    // From here the same is checked on a whole message, in which the attachment is one part among
    // others and the subject and recipients need folding as well.
    ASSERT_TRUE(s.getResultEmail()) << qPrintable(s.getErrorMsg());
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(headerFaults(server.message(0)).join(QLatin1Char('\n')).toStdString(), ("name " + sent + " | " + sent).toStdString());
}

TEST_F(EmailTest, ServerWithoutStarttlsReceivesNoCredentials)
{
    // Without a certificate the server cannot offer encryption.
    SmtpServer plain(nullptr);
    ASSERT_GT(plain.port, 0);
    CSendCustomEmail s = sender(plain.port);
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                  QStringLiteral("Test"), {}, kUser, kPassword, {QStringLiteral("x")});
    EXPECT_FALSE(s.getResultEmail());
    // The sender has to give up here and not go on unencrypted, since the login would then cross
    // the network in plain text. The message names what is missing.
    EXPECT_TRUE(s.getErrorMsg().contains(QStringLiteral("STARTTLS"))) << qPrintable(s.getErrorMsg());
    EXPECT_TRUE(plain.authLog().isEmpty()) << plain.authLog().constData();
    EXPECT_TRUE(plain.messages().isEmpty());
}

TEST_F(EmailTest, WrongPasswordIsRefusedAndNeverShown)
{
    SmtpServer server(cert);
    CSendCustomEmail s = sender(server.port);
    const QString wrong = QStringLiteral("zle-heslo-123");
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                  QStringLiteral("Test"), {}, kUser, wrong, {QStringLiteral("x")});
    EXPECT_FALSE(s.getResultEmail());
    // The refusal is recognised as one of the login, so a caller can ask for the password again.
    EXPECT_TRUE(s.loginDenied());
    EXPECT_FALSE(s.getErrorMsg().isEmpty());
    // The error text is shown to the clerk, so what was typed as the password must not appear in
    // it, not even through the library's own words.
    EXPECT_FALSE(s.getErrorMsg().contains(wrong));
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(EmailTest, PasswordComesFromNetrc)
{
    SmtpServer server(cert);
    // Stands in for the user's home folder, so the test neither reads nor changes a .netrc that
    // already exists there.
    QTemporaryDir fakeHome;
    QFile netrc(fakeHome.filePath(QStringLiteral(".netrc")));
    ASSERT_TRUE(netrc.open(QIODevice::WriteOnly));
    // The login name has to be the one given to the sender, because an entry for the same server
    // under another name would not fit.
    netrc.write(QStringLiteral("machine 127.0.0.1 login %1 password %2\n").arg(kUser, kPassword).toUtf8());
    netrc.close();
    netrc.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(fakeHome.path()));
    CSendCustomEmail s = sender(server.port);
    // The password is left empty, which leaves it to the .netrc file.
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                  QStringLiteral("Test"), {}, kUser, {}, {QStringLiteral("bez hesla v programe")});
    // HOME is put back at once, before any check can leave the test, so that later tests do not
    // inherit a folder that is deleted. This is possible because setSettings() has already
    // finished sending.
    qputenv("HOME", oldHome);
    EXPECT_TRUE(s.getResultEmail()) << qPrintable(s.getErrorMsg());
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(EmailTest, ServerThatNeverAnswersEndsWithinTheTimeout)
{
    // Accepts connections into the backlog and never says a word.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays 0, so the system picks a free one at bind(); getsockname() then fills in
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // accept() is never called. The system completes the connection from the backlog by itself, so
    // the client is connected and waits for a greeting: what is tested is the limit on the whole
    // exchange, not on connecting.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    // The system gives the port in network byte order, so it is turned round before use. The 3
    // seconds replace the default of 60.
    CSendCustomEmail s = sender(ntohs(addr.sin_port), 3);
    QElapsedTimer t;
    // Started before setSettings(), because that call is the one that waits.
    t.start();
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("obec@lumenorovo.sk"), QStringLiteral("a@example.sk"),
                  QStringLiteral("Test"), {}, kUser, kPassword, {QStringLiteral("x")});
    ::close(fd);
    EXPECT_FALSE(s.getResultEmail());
    EXPECT_FALSE(s.getErrorMsg().isEmpty());
    // It ends after its 3 s: a loaded machine takes longer, an endless wait would not end at all.
    EXPECT_LT(t.elapsed(), kEventWaitMs);
}

// One input that must be refused. The expected text is a part of the message, enough to show that
// it was refused for this reason and not for another.
struct RefusalCase {
    const char *name;
    QString host, from, to, attachment;
    QString expected;
};

TEST_F(EmailTest, MissingSettingsAndBadInputAreRefusedBeforeConnecting)
{
    // Only the path is made up; no such file is created.
    const QString missing = home.filePath(QStringLiteral("zmazana.zip"));
    // The recipients " , " hold a separator but no address and count as none. A line break inside
    // an address would start a header of its own, here Bcc. A name with a comma and no quotation
    // marks is split there, so the message complains of "Novak". The addresses of 255 characters
    // are one over the limit that the test with 254 shows to be accepted.
    const RefusalCase cases[] = {
        {"no server", {}, QStringLiteral("a@b.sk"), QStringLiteral("c@d.sk"), {}, QStringLiteral("Host")},
        {"no sender", QStringLiteral("127.0.0.1"), {}, QStringLiteral("c@d.sk"), {}, QStringLiteral("From")},
        {"no recipient", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"), QStringLiteral(" , "), {},
         QStringLiteral("príjemca")},
        {"header injection", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"),
         QStringLiteral("c@d.sk\r\nBcc: x@y.sk"), {}, QStringLiteral("Neplatná adresa")},
        {"server name with a path", QStringLiteral("host/x"), QStringLiteral("a@b.sk"), QStringLiteral("c@d.sk"), {},
         QStringLiteral("Neplatný názov")},
        {"vanished attachment", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"), QStringLiteral("c@d.sk"), missing,
         QStringLiteral("Príloha sa nenašla")},
        {"address not closed", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"), QStringLiteral("Jan <jan@d.sk; c@d.sk"), {},
         QStringLiteral("Neplatná adresa príjemcu")},
        {"quoted name not closed", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"),
         QStringLiteral("c@d.sk, \"Novak, Jan <jan@d.sk>"), {}, QStringLiteral("Neplatná adresa príjemcu: \"Novak, Jan <jan@d.sk>")},
        {"a name with a comma unquoted", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"),
         QStringLiteral("Novak, Jan <jan@d.sk>"), {}, QStringLiteral("Neplatná adresa príjemcu: Novak")},
        {"two at signs", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"), QStringLiteral("jan@@d.sk"), {},
         QStringLiteral("Neplatná adresa príjemcu")},
        {"text after the address", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"), QStringLiteral("Jan <jan@d.sk> x"), {},
         QStringLiteral("Neplatná adresa príjemcu")},
        {"recipient longer than a mail server takes", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"),
         QStringLiteral("Ján Kováč <%1>").arg(addressOfLength(255)), {},
         QStringLiteral("Adresa príjemcu je dlhšia, než sa dá odoslať (najviac 254 znakov): ") + addressOfLength(255)},
        {"sender longer than a mail server takes", QStringLiteral("127.0.0.1"), addressOfLength(255), QStringLiteral("c@d.sk"), {},
         QStringLiteral("Adresa odosielateľa je dlhšia, než sa dá odoslať (najviac 254 znakov): ") + addressOfLength(255)},
    };
    for (const RefusalCase &c : cases) {
        // No server is started for this test. An input that slipped through the checks would end
        // in a connection error, whose text does not match the expected one.
        CSendCustomEmail s = sender(1);
        s.setSettings(c.host, c.from, c.to, QStringLiteral("S"), c.attachment, kUser, kPassword, {});
        EXPECT_FALSE(s.getResultEmail()) << c.name;
        EXPECT_TRUE(s.getErrorMsg().contains(c.expected)) << c.name << ": " << qPrintable(s.getErrorMsg());
    }
    // A subject with half of a character pair cannot be written in any form.
    CSendCustomEmail s = sender(1);
    // 0xD83D is the first half of a surrogate pair. Without its second half it is no character and
    // has no valid UTF-8 form, so the subject is refused and not sent with a replacement mark.
    s.setSettings(QStringLiteral("127.0.0.1"), QStringLiteral("a@b.sk"), QStringLiteral("c@d.sk"), QStringLiteral("Zmluva ") + QChar(0xD83D),
                  {}, kUser, kPassword, {});
    EXPECT_TRUE(s.getErrorMsg().startsWith(QStringLiteral("Predmet obsahuje znak"))) << qPrintable(s.getErrorMsg());
}

TEST(EmailHeader, SubjectEncodingKeepsWordsShortWholeAndCharactersWhole)
{
    EXPECT_EQ(CSendCustomEmail::encodeHeader(QStringLiteral("Plain subject")), QByteArray("Plain subject"));
    // A line break becomes one blank, so the rest stays part of the subject and cannot begin a
    // header.
    EXPECT_EQ(CSendCustomEmail::encodeHeader(QStringLiteral("a\r\nBcc: x")), QByteArray("a Bcc: x"));
    // Each of the 40 letters takes two bytes in UTF-8 and the last character four, 84 bytes in
    // all. A word of at most 75 characters has 63 left for base64, of which 60 can be used, that
    // is 45 bytes. A cut exactly there would halve a letter, so the split has to come earlier.
    const QByteArray encoded = CSendCustomEmail::encodeHeader(QString(40, QChar(0x17D)) + QStringLiteral("😀"));
    for (const QByteArray &word : encoded.split('\n')) {
        const QByteArray w = word.trimmed();
        EXPECT_LE(w.size(), 75);
        ASSERT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?="));
        // Leaves out the 10 characters before the base64 text and the 2 after it. Each word is
        // decoded alone, as a reader does it, and half a character would show as a replacement
        // mark.
        EXPECT_FALSE(QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12))).contains(QChar::ReplacementCharacter));
    }
    // Split only after a blank, which stays inside the word before the split: the words put together give
    // the text.
    const QString sentence = QStringLiteral("Výpoveď nájmu hrobového miesta č. 15/2010 – Ľubomíra Šťastná-Ďurčová z Kolváriek Ôňa");
    const QByteArrayList words = CSendCustomEmail::encodeHeader(sentence).split('\n');
    // With a single word the check of the splits below would have nothing to test.
    ASSERT_GT(words.size(), 1);
    QString joined;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray w = words[i].trimmed();
        const QString text = QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12)));
        // The last word is excepted, as no split follows it.
        EXPECT_TRUE(i + 1 == words.size() || text.endsWith(QLatin1Char(' '))) << qPrintable(text);
        joined += text;
    }
    EXPECT_EQ(joined, sentence);
    // Only the bare addresses are returned, without the names, and the comma at the end adds no
    // empty recipient.
    EXPECT_EQ(CSendCustomEmail::recipients(QStringLiteral("Obec <a@b.sk>; c@d.sk ,")),
              (QStringList{QStringLiteral("a@b.sk"), QStringLiteral("c@d.sk")}));
}

TEST_F(EmailTest, WindowAsksForThePasswordSendsAndKeepsItsFields)
{
    SmtpServer server(cert);
    // The folder has to exist before the settings can be saved into it.
    QDir().mkpath(home.filePath(QStringLiteral("INI")));
    CIniFile ini(CEmailSettings::iniPath());
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("To"), QStringLiteral("podpora@example.sk"));
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("Subject"), QStringLiteral("Záloha"));
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    // The server's port is different at each run, so it goes through the settings like the rest;
    // the window has no other way to learn it.
    ini.writeInteger(QStringLiteral("MAIL"), QStringLiteral("Port"), server.port);
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("From"), QStringLiteral("obec@lumenorovo.sk"));
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("UserName"), kUser);
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("CAFile"), cert->cert());
    ini.save();
    const QByteArray oldHome = qgetenv("HOME");
    QTemporaryDir noNetrc;
    // HOME points to an empty folder, so no .netrc of whoever runs the tests can supply the
    // password. Otherwise the window might never ask for it.
    qputenv("HOME", QFile::encodeName(noNetrc.path()));

    QStringList notices;
    int asked = 0;
    {
        TFEmailVlastny window;
        window.setResultNotice([&](QWidget *, const QString &text) { notices << text; });
        // Takes the place of the password dialog: it hands the password back through the pointer,
        // and true means that the clerk confirmed. The count shows that one send asks once.
        window.setPasswordPrompt([&](const QString &account, const QString &, QString *password) {
            ++asked;
            EXPECT_EQ(account, kUser);
            *password = kPassword;
            return true;
        });
        EXPECT_TRUE(window.send());
        // Closing the window is what keeps its fields, so the files are looked at only after this.
        window.reject();
    }
    qputenv("HOME", oldHome);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Email bol úspešne odoslaný!")});
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(QFile::exists(CEmailSettings::bodyPath()));
    // Loaded afresh from the disk, so the values come from what was written and not from the
    // window.
    const CEmailSettings after = CEmailSettings::load();
    EXPECT_EQ(after.subject, QStringLiteral("Záloha"));
    EXPECT_EQ(after.port, server.port);
    // No password is ever written to the settings.
    QFile raw(CEmailSettings::iniPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The whole file is searched, whatever key the password might have been put under.
    EXPECT_FALSE(raw.readAll().contains(kPassword.toUtf8()));
}

// A body text kept by an older installation is in Windows-1250 with CRLF line ends: the window shows it with
// its diacritics, and closing the window writes it back unchanged in meaning (never replacement marks).
TEST_F(EmailTest, BodyFromAnOlderInstallationKeepsItsDiacritics)
{
    QDir().mkpath(QFileInfo(CEmailSettings::bodyPath()).absolutePath());
    QFile legacy(CEmailSettings::bodyPath());
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // The literal is broken after \x9D because the next letter is an "a": a hex escape takes in
    // all the hex digits that follow, and "a" is one.
    legacy.write("Dobr\xFD de\xF2,\r\n\xBCubica, \x8A\x9D" "astn\xE1, \x8Eilina");
    legacy.close();
    // The line end is a single LF here, since the CRLF of the file does not reach the text of the
    // window.
    const QString text = QStringLiteral("Dobrý deň,\nĽubica, Šťastná, Žilina");
    {
        TFEmailVlastny window;
        auto *memo = window.findChild<QPlainTextEdit *>();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText().toStdString(), text.toStdString());
        // Closed without any change to the text, and the file is written all the same.
        window.reject();
    }
    QFile after(CEmailSettings::bodyPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The file is now UTF-8 with LF, so its bytes differ from the old ones while the text is the
    // same.
    EXPECT_EQ(QString::fromUtf8(after.readAll()).toStdString(), text.toStdString());
}

// A body text that cannot be saved when the window closes is said, not lost without a word.
TEST_F(EmailTest, BodyThatCannotBeSavedIsReported)
{
    const QString folder = QFileInfo(CEmailSettings::bodyPath()).absolutePath();
    QDir().mkpath(folder);
    // The folder is locked, not the file, because the file does not exist yet and would have to be
    // created in it.
    DamagedFiles::ReadOnly locked(folder);
    if (!locked.ok())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    QString said;
    {
        TFEmailVlastny window;
        window.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Text, ktorý sa nesmie stratiť potichu."));
        // Set up before reject(), since the message box opens inside that call and holds it until
        // it is answered. The text is copied out while the box still exists.
        ModalAnswer<QMessageBox> answer([&](QMessageBox *box) {
            said = box->text();
            box->accept();
        });
        window.reject();
    }
    // Unlocked before the checks, so the folder can be cleaned up whatever they find.
    locked.restore();
    EXPECT_TRUE(said.contains(CEmailSettings::bodyPath())) << said.toStdString();
    // Nothing may be left under the final name, or the next start would take a partial text for
    // the clerk's own.
    EXPECT_FALSE(QFile::exists(CEmailSettings::bodyPath()));
}

// The folder of the last attachment is only remembered: when INI/DialogInitialDir.ini cannot be written,
// the chosen attachment is kept and the failure said; the program goes on.
TEST_F(EmailTest, AttachmentChosenWhenItsFolderCannotBeRemembered)
{
    const QString zip = home.filePath(QStringLiteral("zaloha.zip"));
    ASSERT_TRUE(DamagedFiles::writeAll(zip, "PK"));
    const QString ini = home.filePath(QStringLiteral("INI"));
    QDir().mkpath(ini);
    DamagedFiles::ReadOnly locked(ini);
    if (!locked.ok())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    TFEmailVlastny window;
    QStringList warnings;
    window.setWarningNotice([&](QWidget *, const QString &text) { warnings << text; });
    // Takes the place of the file dialog and answers with the archive made above.
    window.setAttachmentAsk([&](QWidget *, const QString &) { return zip; });
    QPushButton *choose = nullptr;
    // The button is found by its caption, so a new caption would leave the pointer null and stop
    // the test at the check below.
    for (QPushButton *b : window.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("..."))
            choose = b;
    ASSERT_NE(choose, nullptr);
    // click() runs the whole choice before it returns, so the folder may be unlocked right after
    // it.
    choose->click();
    locked.restore();
    // The attachment is kept although saving its folder failed.
    EXPECT_EQ(window.attachment(), zip);
    // Reading an absent file is no fault; only keeping the folder fails, and says which file.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
    EXPECT_TRUE(warnings.at(0).contains(QStringLiteral("DialogInitialDir.ini"))) << warnings.at(0).toStdString();
}

// The home folder is new and this test writes no settings, so the window starts without a server.
// The send is refused with one notice that names the missing key, and no password prompt is set
// because none should be reached.
TEST_F(EmailTest, WindowWithoutServerSettingSaysWhichSettingIsMissing)
{
    QStringList notices;
    TFEmailVlastny window;
    window.setResultNotice([&](QWidget *, const QString &text) { notices << text; });
    EXPECT_FALSE(window.send());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.at(0).startsWith(QStringLiteral("ERROR: ")));
    EXPECT_TRUE(notices.at(0).contains(QStringLiteral("Host")));
}

} // namespace
