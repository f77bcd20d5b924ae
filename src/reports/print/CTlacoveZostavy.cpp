/*
 * Turns a print request and the user's choices into a Run. setParametre stores the request and
 * pripravOkno picks the page of choices with its remembered values; upresniIndikator and
 * chooseTreeNode then narrow m_indicator. After that, plan refuses with a message, has CListy
 * build a letter, or lets listReport queue the statements that readPending executes later into the
 * same Run. Choices travel in m_c, and m_rozdel keeps the indicator first asked for. templateFile
 * and restore look after the working copy of each template.
 */
#include "CTlacoveZostavy.h"

#include "CBasedConfig.h"
#include "CErrorText.h"
#include "CExceptionTrail.h"
#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CListy.h"
#include "CService.h"
#include "CUsersConsolWindowText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using R = CSqlReports;

namespace {

const QString kTlacDate = u"INI/Tlac_Date.ini"_s;

bool isListIndicator(const QString &i)
{
    static const QStringList lists = {u"ZosnulyByDate"_s, u"KoniecPlatnostPrenajmu"_s, u"UkonceneZmluvy"_s,
                                      u"TypHrobov"_s,     u"VypocetZauctovanie"_s,     u"PlatZadanomTerm"_s,
                                      u"PrehladPopl"_s,   u"NezaplatPoplatky"_s,       u"Stav"_s};
    // The prefixes also accept the names that refine builds, such as "PrehladZosnulychSoZmluvou".
    return lists.contains(i) || i.startsWith(u"PrehladZosnulych"_s) || i.startsWith(u"ObsadHrobovMiesta"_s);
}

QString refine(const QString &base, bool so, bool bez, const QString &current)
{
    // The name is built from the base each time, so repeated calls do not pile up suffixes: a
    // current "ObsadHrobovMiestaSoZmluvou" with only bez set becomes
    // "ObsadHrobovMiestaBezZmluvou". With neither set the current name stays, and plan refuses it.
    if (so && bez)
        return base + u"SoABezZmluvou"_s;
    if (so)
        return base + u"SoZmluvou"_s;
    if (bez)
        return base + u"BezZmluvou"_s;
    return current;
}

} // namespace

// An empty path stands for the folder CHomeFolder gives; another path moves the settings and
// templates together.
CTlacoveZostavy::CTlacoveZostavy(QString homePath) : m_home(homePath.isEmpty() ? CHomeFolder::path() : std::move(homePath))
{
}

QString CTlacoveZostavy::homeFile(const QString &relative) const
{
    return m_home + u'/' + relative;
}

QString CTlacoveZostavy::dateIniFile(const QString &homePath)
{
    return homePath + u'/' + kTlacDate;
}

void CTlacoveZostavy::setParametre(const QString &indicator, const QString &caption, const QStringList &values,
                                   std::optional<CReportDataset> dataset, qint64 zmluvaId)
{
    // Both start equal. m_indicator changes with the choices, while m_rozdel stays as the name to
    // go back to.
    m_indicator = m_rozdel = indicator;
    m_caption = caption;
    m_params = values;
    m_dataset = std::move(dataset);
    m_zmluvaId = zmluvaId;
    // Must come after the fields above, since it reads the indicator and counts the rows of the
    // dataset.
    pripravOkno();
}

void CTlacoveZostavy::pripravOkno()
{
    // Date ranges are kept in a section named after the indicator, the same one listReport writes,
    // so the last accepted range comes back. A branch sets just the choices it needs; the others
    // keep their values from an earlier request.
    const CIniFile ini(dateIniFile(m_home));
    Choices &c = m_c;
    const QString &i = m_indicator;
    if (i == u"ZosnulyByDate"_s) {
        c.page = 0;
        c.p0DateCaption = u"Interval dátumu umrtia"_s;
        c.p0ChecksVisible = false;
        c.p0DatesVisible = true;
        c.p0From = ini.readString(i, u"od"_s);
        c.p0To = ini.readString(i, u"do"_s);
    } else if (i == u"PrehladZosnulych"_s) {
        c.page = 0;
        c.p0DatesVisible = false;
        c.p0ChecksVisible = true;
        c.p0SortVisible = true;
        // Builds the sort list from the check boxes first. The second entry is then preselected:
        // "Hrobové miesto" with both boxes ticked, "Meno zosnulých" with only the one for no
        // contract. With no box ticked the list is empty and the sort text stays.
        obnovTriedenie();
        if (c.sortItems.size() > 1)
            c.sortText = c.sortItems[1];
    } else if (i == u"PrehladPopl"_s) {
        c.page = 1;
        c.p1Caption = u"Dátum vystavenia predpisu"_s;
        c.p1Caption2 = u"Datum splatnosti predpisu"_s;
        c.p1SecondVisible = true;
        c.p1From = ini.readString(i, u"vystavenia_od"_s);
        c.p1To = ini.readString(i, u"vystavenia_do"_s);
        c.p1From2 = ini.readString(i, u"splatnosti_od"_s);
        c.p1To2 = ini.readString(i, u"splatnosti_do"_s);
    } else if (i == u"PlatZadanomTerm"_s) {
        c.page = 1;
        c.p1Caption = u"Interval dátumu platby"_s;
        c.p1SecondVisible = false;
        c.p1From = ini.readString(i, u"od"_s);
        c.p1To = ini.readString(i, u"do"_s);
    } else if (i == u"ObsadHrobovMiesta"_s) {
        c.page = 2;
    } else if (i == u"KoniecPlatnostPrenajmu"_s) {
        c.page = 3;
        c.p3Caption = u"Koniec predplatené nájmy"_s;
        c.p3From = ini.readString(i, u"od"_s);
        c.p3To = ini.readString(i, u"do"_s);
    } else if (i == u"NajomnaZmluva"_s || i == u"NajomnaZmluvaSoZosnulych"_s) {
        c.treeNodes = {u"Zmluva"_s};
        // The first period belongs to the contract itself and each later one to an addendum: three
        // rows give "Zmluva", "Dodatok_1" and "Dodatok_2". With one row or none there is nothing
        // to choose, so no page is shown.
        const qsizetype periods = m_dataset ? m_dataset->rowCount() : 0;
        for (qsizetype n = 1; n < periods; ++n)
            c.treeNodes << u"Dodatok_%1"_s.arg(n);
        c.page = periods > 1 ? 4 : -1;
    } else if (i == u"VypocetZauctovanie"_s) {
        c.page = 5;
        const QDate d = CService::toDate(ini.readValue(u"DTP_VypZauc"_s));
        // A missing or unreadable remembered date falls back to the current one.
        c.p5Date = d.isValid() ? d : QDate::currentDate();
        bool ok = false;
        const int choice = ini.readValue(u"CmBVypZaucNaItmInd"_s).toInt(&ok);
        // Text that is not a number, or a number other than 0 and 1, falls back to 0, so
        // listReport gets one of its two modes.
        c.p5Choice = ok && (choice == 0 || choice == 1) ? choice : 0;
    } else if (i == u"Stav"_s) {
        c.page = 6;
    } else {
        c.page = -1;
    }
}

void CTlacoveZostavy::upresniIndikator()
{
    Choices &c = m_c;
    // Lets dates be typed with commas: "1,2" becomes "1.2". This has to happen before datumyPlatne
    // reads them.
    const auto comma = [](QString &s) { s.replace(u',', u'.'); };
    switch (c.page) {
    case 0:
        comma(c.p0From);
        comma(c.p0To);
        // "ZosnulyByDate" uses page 0 too, with the check boxes hidden; without this test, boxes
        // ticked earlier would turn it into another report.
        if (c.p0ChecksVisible)
            m_indicator = refine(u"PrehladZosnulych"_s, c.p0SoZmluvou, c.p0BezZmluvy, m_indicator);
        break;
    case 1:
        comma(c.p1From);
        comma(c.p1To);
        comma(c.p1From2);
        comma(c.p1To2);
        break;
    case 2:
        m_indicator = refine(u"ObsadHrobovMiesta"_s, c.p2SoZmluvou, c.p2BezZmluvy, m_indicator);
        break;
    default:
        break;
    }
}

void CTlacoveZostavy::obnovTriedenie()
{
    Choices &c = m_c;
    // Taken before the list changes, to decide below whether the old choice can stay.
    const QString kept = c.sortText;
    if (c.p0SoZmluvou && !c.p0BezZmluvy)
        c.sortItems = {u"Zmluva číslo"_s, u"Hrobové miesto"_s, u"Meno zosnulých"_s, u"Typ hrobu"_s, u"Meno a priezvisko nájomníka"_s};
    else if (!c.p0SoZmluvou && c.p0BezZmluvy)
        c.sortItems = {u"Hrobové miesto"_s, u"Meno zosnulých"_s, u"Typ hrobu"_s};
    else if (c.p0SoZmluvou && c.p0BezZmluvy)
        c.sortItems = {u"Zmluva číslo"_s, u"Hrobové miesto"_s, u"Meno zosnulých"_s, u"Typ hrobu"_s};
    else
        c.sortItems.clear();
    if (c.sortItems.isEmpty())
        return;
    // A blank choice takes the first entry, one still offered is kept, and one no longer offered
    // is cleared. "Typ hrobu" is in all three lists and survives; "Zmluva číslo" is cleared when
    // only graves without a contract are chosen.
    if (kept.trimmed().isEmpty())
        c.sortText = c.sortItems.first();
    else if (!c.sortItems.contains(kept))
        c.sortText.clear();
}

void CTlacoveZostavy::chooseTreeNode(const QString &text)
{
    // Clicking an addendum replaces m_indicator, so going back to the contract takes the original
    // name from m_rozdel. Any other text changes nothing.
    if (text == u"Zmluva"_s)
        m_indicator = m_rozdel;
    else if (text.startsWith(u"Dodatok_"_s))
        m_indicator = u"DodatokNajomZmluva"_s;
}

CSqlReports::StavPodmienka CTlacoveZostavy::stavPodmienka(bool above, bool below, bool zero)
{
    using P = R::StavPodmienka;
    // Combinations are tested before single boxes, because the test for above alone would also
    // match above with zero. No box ticked means the same as all three: no restriction.
    if (above && below && zero)
        return P::Vsetky;
    if (above && below)
        return P::DlhAleboPreplatok;
    if (above && zero)
        return P::PreplatokAleboNula;
    if (below && zero)
        return P::DlhAleboNula;
    if (above)
        return P::Preplatok;
    if (below)
        return P::Dlh;
    if (zero)
        return P::Vyrovnane;
    return P::Vsetky;
}

bool CTlacoveZostavy::datumyPlatne(QString &from, QString &to, const QDate &today)
{
    // Both texts are rewritten in place before the check, so they may have changed even when the
    // result is false.
    from = CService::getAdvantageDateInStr(from, today);
    to = CService::getAdvantageDateInStr(to, today);
    const QDate f = CService::toDate(from), t = CService::toDate(to);
    if (!f.isValid() || !t.isValid())
        return false;
    // Only when both dates are valid are they put into the program's own form, which is then what
    // gets remembered and printed.
    from = CService::dateToStr(f);
    to = CService::dateToStr(t);
    return true;
}

CTlacoveZostavy::Message CTlacoveZostavy::datesMessage(const QDate &today)
{
    return {CErrorText::instance().getErrorMsg(6) + CService::dateToStr(today) + u' ', u"06"_s};
}

void CTlacoveZostavy::remember(const QString &section, const QList<std::pair<QString, QString>> &values) const
{
    CIniFile ini(dateIniFile(m_home));
    for (const auto &[key, value] : values)
        ini.writeString(section, key, value);
    // Saved once, after all the values are set, so the keys of one range are written together.
    ini.save();
}

CTlacoveZostavy::Run CTlacoveZostavy::prepare(const QSqlDatabase &db, const QDate &today)
{
    // Planning and reading are separate steps, so a caller can also run them apart; this does both
    // in a row. For a refusal or a letter no statements are pending.
    Run run = plan(db, today);
    readPending(db, run);
    return run;
}

void CTlacoveZostavy::readPending(const QSqlDatabase &db, Run &run)
{
    // The statements run long after listReport has returned, so its own catch cannot see their
    // errors; run.trail carries the name it would have used.
    try {
        CReportFetch::readInto(db, run.pending, run.data);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, run.trail);
    }
    // Reached only after a successful read. Calling this again on the same Run then repeats no
    // statement.
    run.pending.clear();
}

CTlacoveZostavy::Run CTlacoveZostavy::plan(const QSqlDatabase &db, const QDate &today, const CReportDocument::Progress &letters)
{
    Run run;
    run.indicator = m_indicator;
    // Tested by prefix because the indicator may still carry a suffix from an earlier choice when
    // both boxes are now off. Without this, that earlier variant would be printed.
    if (m_indicator.startsWith(u"PrehladZosnulych"_s) && !(m_c.p0SoZmluvou || m_c.p0BezZmluvy)) {
        run.kind = Run::Kind::Message;
        run.message = {CUsersConsolWindowText::getText(22), u"???"_s};
        return run;
    }
    if (m_indicator.startsWith(u"ObsadHrobovMiesta"_s) && !(m_c.p2SoZmluvou || m_c.p2BezZmluvy)) {
        run.kind = Run::Kind::Message;
        run.message = {CUsersConsolWindowText::getText(22), u"???"_s};
        return run;
    }
    if (CListy::jeList(m_indicator)) {
        // The program clock (the server's time) decides which periods have ended.
        const QDateTime server = CGlobalVar::instance().GerverTime();
        // The server's time is taken only when it falls on the day passed in. If the server is
        // already past midnight and today is still the day before, today with the local time is
        // used, so the letter's periods and its printed date agree.
        const QDateTime now = server.isValid() && server.date() == today ? server : QDateTime(today, QTime::currentTime());
        CListy::Vysledok v = CListy::priprav(db, m_indicator, m_zmluvaId, m_params, m_dataset, now, letters, m_home);
        // Tested before the refusal, since a stopped run has neither a message nor data to show;
        // only the flag and the indicator are returned.
        if (v.zastavene) {
            run.stopped = true;
            return run;
        }
        if (v.odmietnuty()) {
            run.kind = Run::Kind::Message;
            run.message = {v.odmietnutie, v.kod};
            return run;
        }
        run.kind = Run::Kind::Letter;
        run.title = m_caption;
        run.templateFile = templateFile(v.sekcia, v.kluc, v.menaSubor);
        // The assignment replaces all of run.data, so the shared variables have to be inserted
        // after it. They win over variables of the same name from CListy.
        run.data = std::move(v.data);
        run.data.variables.insert(u"pata"_s, CGlobalVar::getTextTlacPata());
        run.data.variables.insert(u"caption"_s, m_caption);
        run.data.variables.insert(u"datum"_s, CService::dateToStr(today));
        return run;
    }
    // An indicator that is neither a letter nor a list gives back a Run with just its indicator
    // set.
    if (!isListIndicator(m_indicator))
        return run;
    return listReport(today);
}

CTlacoveZostavy::Run CTlacoveZostavy::listReport(const QDate &today)
{
    Run run;
    run.indicator = m_indicator;
    const QString &i = m_indicator;
    Choices &c = m_c;
    CReportData &data = run.data;
    data.variables = {{u"pata"_s, CGlobalVar::getTextTlacPata()},
                      {u"caption"_s, m_caption},
                      {u"organizacia"_s, CGlobalVar::instance().getTxtOrganizacia()},
                      {u"datum"_s, CService::dateToStr(today)}};
    // Every branch with dates checks them before queueing its first statement, so a refused run
    // has nothing pending.
    const auto refuse = [&] {
        run.kind = Run::Kind::Message;
        run.message = datesMessage(today);
        return run;
    };
    const auto range = [](const QString &from, const QString &to) {
        return R::DateRange{CService::toDate(from), CService::toDate(to)};
    };
    // One date range: checked, remembered under "od" and "do", shown as DtFrom and DtTo.
    const auto dated = [&](QString &from, QString &to) {
        // The references point into m_c, so the tidied dates go back into the choices. A refused
        // range is not remembered and leaves the last good one in the ini file.
        if (!datumyPlatne(from, to, today))
            return false;
        remember(i, {{u"od"_s, from}, {u"do"_s, to}});
        data.variables[u"DtFrom"_s] = from;
        data.variables[u"DtTo"_s] = to;
        return true;
    };
    // The name an exception is reported under, here and later in readPending. Branches that set
    // none keep this one.
    QString marker = u"TFTlacoveZostavy.platZadanomTerm"_s;
    // Each statement is read later, into its dataset (readPending, CReportFetch).
    const auto read = [&run](int dataset, const SqlStatement &statement) { run.pending << CReportFetch::Query{dataset, statement}; };
    try {
        if (i == u"ZosnulyByDate"_s) {
            marker = u"TFTlacoveZostavy.zoznamZosnulychDatumUmrtiaFastReport"_s;
            if (!dated(c.p0From, c.p0To))
                return refuse();
            read(1, R::ZosnulyByDate(range(c.p0From, c.p0To)));
        } else if (i.startsWith(u"PrehladZosnulych"_s)) {
            // One sort order serves all three variants. The last branch also takes the name
            // without a suffix.
            const auto order = R::zosnulyOrderByFromText(c.sortText);
            if (i == u"PrehladZosnulychSoZmluvou"_s)
                read(1, R::Tlac_Zosnuly_SoZmlvou(order));
            else if (i == u"PrehladZosnulychBezZmluvou"_s)
                read(1, R::Tlac_Zosnuly_BezZmlvou(order));
            else
                read(1, R::Tlac_Zosnuly_SoABezZmlvou(order));
        } else if (i == u"ObsadHrobovMiestaSoZmluvou"_s) {
            read(1, R::ObsadeneHroboveMiestaSoZmluvou());
        } else if (i == u"ObsadHrobovMiestaBezZmluvou"_s) {
            read(1, R::ObsadeneHroboveMiestaBezZmluvou());
        } else if (i == u"ObsadHrobovMiestaSoABezZmluvou"_s) {
            read(1, R::ObsadeneHroboveMiestaBezAZoZmluvou());
        } else if (i == u"KoniecPlatnostPrenajmu"_s) {
            if (!dated(c.p3From, c.p3To))
                return refuse();
            read(1, R::KoniecPlatnostouPrenajmu(range(c.p3From, c.p3To)));
        } else if (i == u"UkonceneZmluvy"_s) {
            read(1, R::UkonceneZmluvy());
        } else if (i == u"TypHrobov"_s) {
            read(1, SqlStatement(u"select * from TypHrobov order by Typ"_s));
        } else if (i == u"VypocetZauctovanie"_s) {
            // At the end of the month the picker shows, whichever the choice.
            const QDate first(c.p5Date.year(), c.p5Date.month(), 1);
            // The first of the month plus one month less one day is its last day, whatever its
            // length: any day in February of a leap year gives the 29th.
            const QDate at = first.addMonths(1).addDays(-1);
            const auto mode = c.p5Choice == 1 ? R::NamesiacRok::NaRok : R::NamesiacRok::NaMesiacARok;
            read(1, R::tlac_VypocetUhradyZaUctovanie(mode, at, CBasedConfig().text(CBasedConfig::JednoRazPopl)));
            // The day as picked is remembered, not the computed month end. Each setting has a
            // section of its own with a single value, which pripravOkno reads back with readValue.
            remember(u"DTP_VypZauc"_s, {{CIniFile::valueKey(), CService::dateToStr(c.p5Date)}});
            remember(u"CmBVypZaucNaItmInd"_s, {{CIniFile::valueKey(), QString::number(c.p5Choice)}});
            data.variables[u"DTP_VypZauc"_s] = c.p5Date.toString(u"MM.yyyy"_s);
            data.variables[u"DTP_VypZauc2"_s] = c.p5Date.toString(accountingFormat(c.p5Choice));
        } else if (i == u"PlatZadanomTerm"_s) {
            if (!dated(c.p1From, c.p1To))
                return refuse();
            const R::DateRange r = range(c.p1From, c.p1To);
            // All four statements get the same range, so the details belong to the same payments
            // as the master. The number is the dataset each result goes into.
            read(1, R::PlatbyZadanomTermMaster(r));
            read(2, R::PlatbyZadanomTermDetailHrobMiest(r));
            read(3, R::PlatbyZadanomTermMasterDetailLehota(r));
            read(4, R::PlatbyZadanomTermMasterDetailPlatby(r));
        } else if (i == u"PrehladPopl"_s) {
            // All four dates must be valid before any is stored. When the first pair fails, the
            // second is not looked at.
            if (!datumyPlatne(c.p1From, c.p1To, today) || !datumyPlatne(c.p1From2, c.p1To2, today))
                return refuse();
            remember(i, {{u"vystavenia_od"_s, c.p1From}, {u"vystavenia_do"_s, c.p1To},
                         {u"splatnosti_od"_s, c.p1From2}, {u"splatnosti_do"_s, c.p1To2}});
            data.variables[u"DtVystFrom"_s] = c.p1From;
            data.variables[u"DtVystTo"_s] = c.p1To;
            data.variables[u"DtSplatFrom"_s] = c.p1From2;
            data.variables[u"DtSplatTo"_s] = c.p1To2;
            const R::PrehladPoplatkovRange r{CService::toDate(c.p1From), CService::toDate(c.p1To),
                                             CService::toDate(c.p1From2), CService::toDate(c.p1To2)};
            read(1, R::PrehladPoplatkovMaster(r));
            read(2, R::PrehladPoplatkovDetailHrobMiest(r));
            read(3, R::PrehladPoplatkovDetailLehota(r));
            read(4, R::PrehladPoplatkovDetailPlatby(r));
        } else if (i == u"NezaplatPoplatky"_s) {
            marker = u"TFTlacoveZostavy.nezaplatenePoplFastReport"_s;
            read(1, R::NezaplatPoplatkyMaster());
            read(2, R::NezaplatPoplatkyDetail());
        } else if (i == u"Stav"_s) {
            marker = u"TFTlacoveZostavy.stavFastReport"_s;
            // One condition is worked out from the three boxes and given to both statements, so
            // master and detail select by the same rule.
            const auto p = stavPodmienka(c.p6Above, c.p6Below, c.p6Zero);
            read(1, R::StavMaster(p));
            read(2, R::StavDetail(p));
        }
        // Looked up by the refined indicator, so the variants with and without a contract can each
        // have their own template.
        run.templateFile = templateFile(i);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, marker);
    }
    // Set only when every step above has succeeded.
    run.trail = marker;
    run.kind = Run::Kind::Report;
    return run;
}

QString CTlacoveZostavy::templateFile(const QString &indicator) const
{
    return templateFile(indicator, indicator);
}

QString CTlacoveZostavy::templateFile(const QString &section, const QString &key, const QString &nameFile) const
{
    const QString defDir = homeFile(CGlobalVar::getDefReportPath());
    // The ini file beside the default templates translates the section and key into a file name; a
    // missing entry ends in an empty result.
    const QString name = CIniFile(defDir + u'/' + nameFile).readString(section, key).trimmed();
    // A name from the file is a name in the folder, never a path out of it.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u".."_s)
        return {};
    const QString work = homeFile(CGlobalVar::getReportPath() + u'/' + name);
    // The working copy is made on first use only. An existing one is never overwritten here, so
    // changes made to it last until restore.
    if (!QFileInfo::exists(work)) {
        QDir().mkpath(homeFile(CGlobalVar::getReportPath()));
        QFile::copy(defDir + u'/' + name, work);
        // QFile::copy carries the permissions over, so a template copied from a read-only file
        // could not be edited without this.
        QFile::setPermissions(work, QFile::permissions(work) | QFile::WriteOwner);
    }
    // Also covers a copy that failed: the caller gets an empty name, not a path to a file that is
    // not there.
    return QFileInfo::exists(work) ? work : QString();
}

void CTlacoveZostavy::restore()
{
    try {
        // Run first so that the template restored belongs to the variant now chosen, not to the
        // general indicator.
        upresniIndikator();
        const QString defDir = homeFile(CGlobalVar::getDefReportPath());
        const QString name = CIniFile(defDir + u"/DezurReport.ini"_s).readString(m_indicator, m_indicator).trimmed();
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
            throw CKolvaryException(u"Pre zostavu %1 nie je súbor na obnovenie"_s.arg(m_indicator));
        const QString from = defDir + u'/' + name;
        if (!QFileInfo::exists(from))
            throw CKolvaryException(u"Súbor %1 neexistuje"_s.arg(from));
        QDir().mkpath(homeFile(CGlobalVar::getReportPath()));
        const QString to = homeFile(CGlobalVar::getReportPath() + u'/' + name);
        const QString fresh = to + u".new"_s;
        // QFile::copy does not overwrite, so a ".new" file left by an interrupted run would make
        // the copy fail.
        QFile::remove(fresh);
        if (!QFile::copy(from, fresh))
            throw CKolvaryException(u"Súbor %1 nemožno skopírovať"_s.arg(from));
        QFile::setPermissions(fresh, QFile::permissions(fresh) | QFile::WriteOwner);
        // Replaced only once the new copy is whole.
        QFile::remove(to);
        // QFile::rename does not overwrite either, which is why the old file is removed just
        // before. If the rename fails, the new copy remains under its ".new" name.
        if (!QFile::rename(fresh, to))
            throw CKolvaryException(u"Súbor %1 nemožno nahradiť"_s.arg(to));
    } catch (const std::exception &e) {
        // The exceptions thrown above pass through here too, so each failure of the restore
        // carries the same trail name.
        throw CExceptionTrail::wrap(e, u"TFTlacoveZostavy.Owerride1Click"_s);
    }
}
