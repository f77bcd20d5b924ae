#pragma once

#include "CMoneyRules.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QSqlRecord;

// The program's utility services: dates and formats, rounding and money, lease-period tests, text
// helpers, files and processes, names, versions and data sets. No state; every member is static
// and may be called from any thread. The helpers that need windows live in CWindowService.
//
// Formats are fixed and independent of the system locale: dates "dd.MM.yyyy", numbers with "." as
// the decimal point and no group separator.
class CService {
public:
    // --- Dates -------------------------------------------------------------------------------
    static QString getDateFormat() { return QStringLiteral("dd.MM.yyyy"); }
    static QString getDateTimeFormat() { return QStringLiteral("dd.MM.yyyy hh:mm:ss"); }
    // The program's date conversion: day "." month "." four-digit year, day and month of one or
    // two digits ("5.3.2018" and "05.03.2018" alike), surrounding blanks ignored. Invalid QDate when
    // the text is no such date.
    static QDate toDate(const QString &text);
    static QString dateToStr(const QDate &date);
    static QString dateTimeToStr(const QDateTime &dt) { return dt.toString(getDateTimeFormat()); }
    static bool IsDateFormatEqualsWithSysDateFormat(const QString &strDate) { return toDate(strDate).isValid(); }
    // Completes a partly typed date: a day alone gets the month and year of today, a day and month
    // get the year; anything else comes back unchanged. Day and month are not padded.
    static QString getAdvantageDateInStr(const QString &dateStr, const QDate &today);
    static QString getAdvantageDateInStr(const QString &dateStr) { return getAdvantageDateInStr(dateStr, QDate::currentDate()); }
    // The same completion (the program's format is fixed, so the format check always passes).
    static QString getSelectedDateInStr(const QString &dateStr, const QDate &today) { return getAdvantageDateInStr(dateStr, today); }
    static QString getSelectedDateInStr(const QString &dateStr) { return getAdvantageDateInStr(dateStr, QDate::currentDate()); }
    // Blanks removed, one-digit day and month padded, then converted; invalid QDate when no date.
    static QDate getdate(const QString &strDate);
    // The first character that is not a Latin letter; a blank when there is none.
    static QChar getDateSeparator(const QString &dateStr);
    static bool getSzokoev(int ev);

    // --- Numbers -------------------------------------------------------------------------------
    // The program's number conversion ("." decimal point, no group separator, blanks around ignored).
    static double toDouble(const QString &text, bool *ok = nullptr);
    static QString formatNumber(double value, int decimals);
    // x to d decimals, halves away from zero (2.5 -> 3, -2.5 -> -3).
    static double RoundD(double x, int d);
    // Value to Decimals decimals by adding one half and cutting off toward zero.
    static double Rounder(double value, int decimals);
    // To the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
    static double RoundHalfEven(double x) { return CMoneyRules::RoundHalfEven(x); }

    // --- Crowns and euros, lease periods: the rules live in CMoneyRules -------------------------
    static QDate datumPrechoduNaEuro() { return CMoneyRules::datumPrechoduNaEuro(); }
    static bool isSkkPeriod(const QDate &vystaveni) { return CMoneyRules::isSkkPeriod(vystaveni); }
    static double SkkToEur(double skk) { return CMoneyRules::SkkToEur(skk); }
    static double EurToSkk(double eur) { return CMoneyRules::EurToSkk(eur); }
    static double zaplatene(const QDate &vystaveni, double uhradaSkk, double uhradaEur)
    {
        return CMoneyRules::zaplatene(vystaveni, uhradaSkk, uhradaEur);
    }
    static int pocetRokov(const QDate &prenajateOd, const QDate &prenajateDo)
    {
        return CMoneyRules::pocetRokov(prenajateOd, prenajateDo);
    }
    // The issue date does not enter the fee.
    static double ennyitKellKifizetni(double pracovnaSadzb, const QDate &, const QDate &prenajateOd,
                                      const QDate &prenajateDo, bool isJednorazovyPopl)
    {
        return CMoneyRules::ennyitKellKifizetni(pracovnaSadzb, prenajateOd, prenajateDo, isJednorazovyPopl);
    }
    // Debtor test of the contract list: the balance (CMoneyRules::zostatok) is below 0. The period's
    // dates and rate sum do not enter it; the amount due is given.
    static bool IsDlzny(const QDate &, const QDate &, const QDate &vystaveni, double, double uhradaSkk, double uhradaEur,
                        double ennyitKellettEddigKifizetni)
    {
        return CMoneyRules::IsDlzny(vystaveni, uhradaSkk, uhradaEur, ennyitKellettEddigKifizetni);
    }
    static bool vyplatilCeluDobu(const QDate &prenajateOd, const QDate &prenajateDo, const QDate &vystaveni,
                                 double pracovnaSadzb, double uhradaSkk, double uhradaEur, bool isJednorazovyPopl = false)
    {
        return CMoneyRules::vyplatilCeluDobu(prenajateOd, prenajateDo, vystaveni, pracovnaSadzb, uhradaSkk, uhradaEur,
                                             isJednorazovyPopl);
    }

    static constexpr int LehotaMesiacov = CMoneyRules::LehotaMesiacov;
    static bool IsLehotaNaOznamenie(const QDate &prenajateDo, const QDateTime &now)
    {
        return CMoneyRules::IsLehotaNaOznamenie(prenajateDo, now);
    }
    static bool IsLehotaNaUpozornenie(const QDate &prenajateDo, const QDateTime &now, int months = LehotaMesiacov)
    {
        return CMoneyRules::IsLehotaNaUpozornenie(prenajateDo, now, months);
    }
    static bool IsLehotaEndOfTime(const QDate &prenajateDo, const QDateTime &now, int months = LehotaMesiacov)
    {
        return CMoneyRules::IsLehotaEndOfTime(prenajateDo, now, months);
    }
    // The same against the program clock and the lead time of the settings (CGlobalVar).
    static bool IsLehotaNaOznamenie(const QDate &prenajateDo);
    static bool IsLehotaNaUpozornenie(const QDate &prenajateDo);
    static bool IsLehotaEndOfTime(const QDate &prenajateDo);

    // --- Text ----------------------------------------------------------------------------------
    static bool IsDigit(const QString &str);
    static bool IsFloat(const QString &str);
    static int StringToCaseSelect(const QString &str, const QStringList &values);
    static int indexOfArray(const QStringList &values, const QString &str);
    // Puts fill in front of text (length - text length) times.
    static QString nullavalKitoltesAtextElejen(const QString &fill, const QString &text, int length);
    static QString fillOustartText(const QString &fill, const QString &text, int length);
    static QString StringPad(const QString &input, const QString &fillChar, int strLen, bool strJustify);
    // Column padding of printed text: a text shorter than strLength gets blanks up to strLength + 1
    // characters; its own characters (such as the "-" of a section "A-1") stay as they are.
    static QString strFillWithSpace(const QString &str, int strLength);
    static QString trimLefSelf(const QString &str);
    // True when the text holds a character other than a blank.
    static bool stringIsSpace(const QString &str);
    static QString getExtension(const QString &str);
    static QString getPSC(const QString &str);
    static int getcountChar(QChar ch, const QString &str);
    static QString stringfelszabdalasa(const QString &inputStr);
    // Splits at the delimiter; every item is kept as it is (blanks and empty items included).
    static QStringList SplitDelimeter1(QChar delimiter, const QString &input);
    // The parts between "." characters, the (possibly empty) part after the last one included.
    static QStringList selfSplit(const QString &input);
    // The database engine's error number in an error text: the 4 characters after "Error ".
    static int getErrorCodeFromErrormessage(const QString &msg);
    // MD5 of the text's UTF-8 bytes, 32 lower-case hex digits.
    static QString MD5(const QString &text);

    // --- Folders and files (paths with "/" or "\" alike) ------------------------------------------
    // Creates the folder and its missing parents; a relative path lies below the home folder.
    // Throws CKolvaryException when the folder cannot be created.
    static void MakeDir(const QString &dir);
    // Copies the files of fromDir ("folder", "folder/*.*", "folder/*.pts" or one file) into the
    // folder toDir, created when missing; a name that exists already gets a new one ("name (2).ext").
    static bool CopyDir(const QString &fromDir, const QString &toDir);
    // Copies one file onto another, replacing it only once the copy is complete.
    static bool CopyFolder(const QString &fromFile, const QString &toFile);
    static bool DeleteDirectory(const QString &dir, bool content);
    // Deletes a file or folder; with undo it goes to the desktop's trash.
    static bool scShellDeleteFile(const QString &path, bool undo);
    // Appends text and a line end to a UTF-8 text file, created when missing.
    static void WriteFile(const QString &text, const QString &fileName);
    static QString GetTempPath();
    // Path helpers; "/" and "\" both count as delimiters.
    static QString getFilePath(const QString &filePath);
    static QString getAfterPathDelimeter(int nthFromRight, const QString &txt);
    static int getPathDelimeterPosFromRightSide(int nthFromRight, const QString &txt);
    static QString getPath(int nthFromRight, const QString &path);
    static QString getConnectName(const QString &connPath);

    // --- Processes ---------------------------------------------------------------------
    // Starts fileName (a program, or a document opened with the desktop's application). With wait,
    // waits while the event loop keeps running and returns the exit code; else 0. -1 when it cannot
    // be started or did not end normally.
    static int ShellExec(const QString &fileName, const QString &params, const QString &workingDir, bool wait);
    static bool processExists(const QString &exeFileName);

    // --- Network and names -----------------------------------------------------------------------
    static QString getLocalIP();
    static QString IPAddrToName(const QString &ipAddr);
    static bool ISInternetConnect();
    static QString getPcName();
    static QString getPcUserName();

    // --- Versions --------------------------------------------------------------------------------
    static QString GetAppVersion();
    static QString GetVersion(const QString &fileName);
    // Key numbers 1..11: CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
    // LegalTradeMarks, OriginalFilename, ProductName, ProductVersion, Comments, Author.
    static QString versionKey(int number);
    static QString versionLabel(int number);
    static QString versionValue(int number);
    // One line per requested key with a value: label padded to 14 + " = " + value, sorted.
    static QStringList VersionInformation(const QList<int> &keys);

    // --- Data sets ---------------------------------------------------------------------
    // The value of a column as text ("" for NULL); throws when the record has no such column.
    static QString getDataSetValue(const QString &colName, const QSqlRecord &record);
    // The ID to go to after row is deleted: the next row's, or the previous one's for the last row.
    static QVariant getNextRowOnDeleting(const QAbstractItemModel *model, int row, int idColumn);
};
