#pragma once

#include "CReportDataset.h"
#include "CReportFetch.h"
#include "CSqlReports.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// What the print window decides, without the window: which page of choices an indicator shows, how the
// choices refine the indicator, which dates are checked and remembered (INI/Tlac_Date.ini), which
// statements fill which datasets, the report variables, and where the template file is (the name files
// of DefReporty, the working copy in Reporty). The window TFTlacoveZostavy holds the controls and mirrors
// them into choices().
class CTlacoveZostavy {
public:
    // The values of the window's controls, by page.
    struct Choices {
        int page = -1; // the page shown; -1: none
        // Page 0: dates, check boxes and sort order of the deceased.
        QString p0From, p0To;
        QString p0DateCaption;
        bool p0DatesVisible = true, p0ChecksVisible = true, p0SortVisible = false;
        bool p0SoZmluvou = true, p0BezZmluvy = true;
        QStringList sortItems;
        QString sortText;
        // Page 1: two date ranges.
        QString p1From, p1To, p1From2, p1To2;
        QString p1Caption, p1Caption2;
        bool p1SecondVisible = true;
        // Page 2: grave places with and without a contract.
        bool p2SoZmluvou = true, p2BezZmluvy = false;
        // Page 3: one date range.
        QString p3From, p3To;
        QString p3Caption;
        // Page 4: the contract and its amendments.
        QStringList treeNodes;
        // Page 5: month of the accounting computation; 0 "na mesiac a rok", 1 "na rok".
        QDate p5Date;
        int p5Choice = 0;
        // Page 6: balance above, below, equal to zero.
        bool p6Above = true, p6Below = true, p6Zero = true;
    };

    // A refusal to show in the error window.
    struct Message {
        QString text;
        QString code;
    };

    // What a press of "Prehľad" leads to.
    struct Run {
        enum class Kind { Nothing, Message, Report, Letter };
        Kind kind = Kind::Nothing;
        Message message;
        QString indicator;
        QString templateFile; // empty: the empty page
        CReportData data;
        // The preview's caption: a letter's is the request's (one letter report prints the notices, the
        // reminders and the contracts alike); empty: the template's title.
        QString title;
        // A list report's statements not yet read (plan()), each for its dataset of data, and the
        // routine named in the trail of their failure.
        QList<CReportFetch::Query> pending;
        QString trail;
        // The clerk stopped the letters being made (nothing to show).
        bool stopped = false;
    };

    explicit CTlacoveZostavy(QString homePath = {});

    // The caller's request: indicator, caption, values in the layout of the indicator, an optional dataset
    // (the lease periods of a contract for the contract prints) and the ID of the contract a one-contract
    // letter is for. Prepares the page.
    void setParametre(const QString &indicator, const QString &caption, const QStringList &values,
                      std::optional<CReportDataset> dataset = std::nullopt, qint64 zmluvaId = 0);

    Choices &choices() { return m_c; }
    const Choices &choices() const { return m_c; }
    const QString &iniFileIndicator() const { return m_indicator; }
    const QString &rozdelNaTlac() const { return m_rozdel; }
    const QString &caption() const { return m_caption; }
    const QStringList &params() const { return m_params; }
    const std::optional<CReportDataset> &dataset() const { return m_dataset; }
    qint64 zmluvaId() const { return m_zmluvaId; }

    // Refines the indicator from the page's choices (PrehladZosnulych..., ObsadHrobovMiesta...) and turns
    // "," typed into the date edits into ".".
    void upresniIndikator();
    // Rebuilds the sort choices from the two check boxes of page 0, keeping the chosen text where it stays.
    void obnovTriedenie();
    // A node of the amendment tree chosen: "Zmluva" prints the contract, "Dodatok_n" the amendment.
    void chooseTreeNode(const QString &text);
    void setAccountingChoice(int choice) { m_c.p5Choice = choice; }
    // The picker's display format for the accounting choice.
    static QString accountingFormat(int choice) { return choice == 1 ? QStringLiteral("yyyy") : QStringLiteral("MM.yyyy"); }

    // Checks the choices, remembers valid dates, runs the statements on db and returns what to show.
    // Statement failures are thrown with the routine's trail.
    Run prepare(const QSqlDatabase &db, const QDate &today = QDate::currentDate());
    // As prepare(), but a list report's statements are left in the run's pending list, to be read
    // elsewhere (CReportFetch); a letter's are read here, the letters of every contract with the
    // progress given (CListy::priprav), which may stop them.
    Run plan(const QSqlDatabase &db, const QDate &today = QDate::currentDate(),
             const CReportDocument::Progress &letters = {});
    // Reads a run's pending statements on db into its data; failures are thrown with its trail.
    static void readPending(const QSqlDatabase &db, Run &run);

    // The working copy of the indicator's template (copied from DefReporty when missing, never overwritten);
    // empty when the name files do not name one or the file exists in neither folder.
    QString templateFile(const QString &indicator) const;
    // The file named in a name file of DefReporty (FastReport.ini, or DezurReport.ini for the notices).
    QString templateFile(const QString &section, const QString &key,
                         const QString &nameFile = QStringLiteral("FastReport.ini")) const;
    // "Obnoviť": copies the indicator's file named in DezurReport.ini from DefReporty into Reporty,
    // replacing the working copy. Throws CKolvaryException when there is nothing to restore.
    void restore();

    // The date pair check: each text completed (a day alone or day and month get the current month and
    // year) and written back; both must be dates.
    static bool datumyPlatne(QString &from, QString &to, const QDate &today);
    static Message datesMessage(const QDate &today);
    static CSqlReports::StavPodmienka stavPodmienka(bool above, bool below, bool zero);
    static QString dateIniFile(const QString &homePath);

private:
    void pripravOkno();
    QString homeFile(const QString &relative) const;
    void remember(const QString &section, const QList<std::pair<QString, QString>> &values) const;
    Run listReport(const QDate &today);

    QString m_home;
    QString m_indicator, m_rozdel, m_caption;
    QStringList m_params;
    std::optional<CReportDataset> m_dataset;
    qint64 m_zmluvaId = 0;
    Choices m_c;
};
