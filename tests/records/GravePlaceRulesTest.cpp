/*
 * Checks the rules behind the grave place windows without opening a window or a database. The
 * number of buried and the grave's position go in as the text a clerk types, and the checks answer
 * with a step or with a CFieldCheck carrying code, caption and ending. Pictures take a round trip
 * through real files in a temporary directory, from fromFile to stored bytes and back through
 * toImage. The last test feeds the birth number search one key at a time.
 */
#include "CGravePicture.h"
#include "CGravePlaceChecks.h"
#include "CRegisterPick.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A number of buried from 1 to 50 opens the deceased; 0, above 50 or no number opens nothing.
TEST(GravePlaceChecks, DeceasedStepByTypedAndRecorded)
{
    using S = CGravePlaceChecks::DeceasedStep;
    struct Case {
        QString typed;
        int recorded;
        S step;
    };
    // Recorded deceased change the answer: "2" with none recorded opens directly, while "4" with 2
    // recorded asks first. "1" with 3 recorded is too low a count and gives RaiseCount.
    const Case cases[] = {{"0", 0, S::Nothing},  {"", 0, S::Nothing},     {"501", 0, S::Nothing}, {"x", 0, S::Nothing},
                          {"1", 3, S::RaiseCount}, {"3", 3, S::Ask},      {"4", 2, S::Ask},       {"2", 0, S::Open},
                          {"60", 2, S::Ask},       {"500", 0, S::Open}};
    for (const Case &c : cases)
        EXPECT_EQ(CGravePlaceChecks::deceasedStep(c.typed, c.recorded), c.step) << c.typed.toStdString();
    EXPECT_TRUE(CGravePlaceChecks::pocetPochov("500"));
    EXPECT_FALSE(CGravePlaceChecks::pocetPochov("501"));
    EXPECT_FALSE(CGravePlaceChecks::pocetPochov("0"));
}

// Family vaults and urn walls hold many: up to 500 buried pass; above, a message names the limit.
TEST(GravePlaceChecks, NumberOfBuriedAboveTheLimitIsNamed)
{
    // Text that is no number passes here, because this check refuses only numbers above 500;
    // deceasedStep answers Nothing for such text.
    for (const char *ok : {"1", "51", "60", "500", "x", ""})
        EXPECT_TRUE(CGravePlaceChecks::pocetPochovLimit(ok).passed) << ok;
    const CFieldCheck c = CGravePlaceChecks::pocetPochovLimit("501");
    EXPECT_FALSE(c.passed);
    EXPECT_EQ(c.code, QStringLiteral("31"));
    EXPECT_EQ(c.caption, QStringLiteral("Počet pochovaných: "));
    EXPECT_EQ(c.ending, QStringLiteral(", najviac 500!"));
}

TEST(GravePlaceChecks, PositionChecksInOrderWithTheirCaptions)
{
    // The values are mended one step at a time, so each caption shows which field is the first to
    // fail.
    GravePlaceValues v{{"CintorinCislo", ""}, {"HrobSekcia", ""}};
    EXPECT_EQ(CGravePlaceChecks::position(v).caption, QStringLiteral("Cintorín číslo "));
    v.insert("CintorinCislo", "7");
    EXPECT_EQ(CGravePlaceChecks::position(v).caption, QStringLiteral("Sekcia "));
    v.insert("HrobSekcia", "A");
    v.insert("HrobRad", "1");
    v.insert("HrobCislo", "-2");
    EXPECT_EQ(CGravePlaceChecks::position(v).caption, QStringLiteral("Číslo hrobu"));
    v.insert("HrobCislo", "2");
    EXPECT_TRUE(CGravePlaceChecks::position(v).passed);
    // The values that just passed position() are refused here, so a well-formed position and a
    // unique one are separate checks.
    EXPECT_EQ(CGravePlaceChecks::uniquePosition(v, 1).code, QStringLiteral("01"));
    EXPECT_EQ(CGravePlaceChecks::positionNeeded().code, QStringLiteral("05"));
}

class Pictures : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE because a fatal ASSERT cannot be used in a function that returns a value.
    // The format is passed explicitly, so the content does not depend on the extension.
    QString write(const QString &name, const char *format)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QTemporaryDir dir;
};

// JPG (any letter case) and BMP load by their extension and are stored as a complete BMP file.
TEST_F(Pictures, JpgAndBmpAreStoredAsBmp)
{
    for (const QString &path : {write("a.JPG", "JPEG"), write("b.jpg", "JPEG"), write("c.bmp", "BMP")}) {
        const std::optional<QByteArray> stored = CGravePicture::fromFile(path);
        // Must be fatal, as the lines below dereference the optional.
        ASSERT_TRUE(stored) << path.toStdString();
        EXPECT_TRUE(stored->startsWith("BM"));
        // The size in the BMP header is the whole file's.
        const quint32 size = quint8((*stored)[2]) | quint8((*stored)[3]) << 8 | quint8((*stored)[4]) << 16
                             | quint32(quint8((*stored)[5])) << 24;
        // Bytes 2 to 5 are little-endian: 36 01 00 00 in hex reads as 54 + 256 = 310. The quint8
        // casts keep bytes from 0x80 up from turning negative.
        EXPECT_EQ(size, quint32(stored->size()));
        const QImage back = CGravePicture::toImage(*stored);
        EXPECT_EQ(back.size(), QSize(8, 6));
    }
}

TEST_F(Pictures, OtherExtensionsLoadNothingAndABrokenFileIsRefused)
{
    // The content is a valid JPEG, so the extension alone decides.
    EXPECT_FALSE(CGravePicture::fromFile(write("d.jpeg", "JPEG")));
    EXPECT_FALSE(CGravePicture::fromFile(write("e.png", "PNG")));
    QFile broken(dir.filePath("f.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // An accepted extension with unreadable content throws, unlike an unsupported extension, which
    // returns an empty optional.
    EXPECT_ANY_THROW(CGravePicture::fromFile(broken.fileName()));
}

// A picture stored as JPEG by converted data is read back too.
TEST_F(Pictures, AStoredJpegIsReadBack)
{
    QFile f(write("g.jpg", "JPEG"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray jpeg = f.readAll();
    EXPECT_EQ(CGravePicture::toImage(jpeg).size(), QSize(8, 6));
    EXPECT_TRUE(CGravePicture::toImage({}).isNull());
}

TEST(RegisterPick, BirthNumberSearchKeys)
{
    EXPECT_FALSE(CRegisterPick::acceptsBirthNumberKey("", QLatin1Char('a')));
    EXPECT_TRUE(CRegisterPick::acceptsBirthNumberKey("", QLatin1Char('4')));
    // After six digits only the slash is accepted, and after it at most four more digits.
    EXPECT_FALSE(CRegisterPick::acceptsBirthNumberKey("123456", QLatin1Char('7')));
    EXPECT_TRUE(CRegisterPick::acceptsBirthNumberKey("123456", QLatin1Char('/')));
    EXPECT_FALSE(CRegisterPick::acceptsBirthNumberKey("12345", QLatin1Char('/')));
    EXPECT_TRUE(CRegisterPick::acceptsBirthNumberKey("123456/123", QLatin1Char('4')));
    EXPECT_FALSE(CRegisterPick::acceptsBirthNumberKey("123456/1234", QLatin1Char('5')));
}

} // namespace
