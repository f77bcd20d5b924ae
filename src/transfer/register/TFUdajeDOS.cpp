/*
 * Shows the two imported tables in sortable grids and starts a new import on command. Static
 * column lists drive everything about a grid: the select's expressions, the header titles and the
 * sort order. A header click stores a field name and calls reload, which builds both selects anew
 * and then sets the titles. The command chooses the Windows or the DOS import by whether an
 * ads.ini is configured, runs the import window to its end and reloads. When both tables are empty
 * at opening, the command starts by itself.
 */
#include "TFUdajeDOS.h"

#include "CBasedConfig.h"
#include "CEOImport.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFImportWinPelmo.h"
#include "TFImportZEO.h"
#include "TFImportzEOProperties.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How a column sorts: texts in the Slovak alphabet, numbers as they are, and a date shown as
// "dd.MM.yyyy" text by the table's own date column of that name.
enum class SortBy { Text, Number, Date };

// The position in a list is also the select's column, the model's column and the header's section,
// so reordering a list moves all of them together. The pointers refer to string literals and own
// nothing.
struct GridColumn {
    const char *sql;   // the select's expression
    const char *field; // its name, also the sort column
    const char *title;
    SortBy sortBy = SortBy::Text;
};

// Columns of both grids; dates shown in the program's form through the database's own function.
const QList<GridColumn> &zomrelyColumns()
{
    // Joining with NULL gives NULL in SQL, so without COALESCE a missing first name would blank
    // the surname too. With both halves of the birth number missing, the cell shows just "/".
    static const QList<GridColumn> c{
        {"COALESCE(Priezvisko, '') || ' ' || COALESCE(Meno, '')", "MenoPriezvisko", "Priezvisko a meno"},
        {"Titul", "Titul", "Titul"},
        {"Rodeny", "Rodeny", "Rodená(ý)"},
        {"COALESCE(RodCislo1, '') || '/' || COALESCE(RodCislo2, '')", "RodneCislo", "Rodné číslo"},
        {"GetDateInCHAR(DatumNarod)", "DatumNarod", "Dátum narodenia", SortBy::Date},
        {"MiestoNarod", "MiestoNarod", "Miesto narodenia"},
        {"GetDateInCHAR(DatumUmrtia)", "DatumUmrtia", "Dátum Úmrtia", SortBy::Date},
        {"MiestoUmrtia", "MiestoUmrtia", "Miesto Úmrtia"},
        {"SupisneCislo", "SupisneCislo", "Súpisne číslo", SortBy::Number},
        {"OrientacCislo", "OrientacCislo", "Orientačné číslo"},
        {"Ulica", "Ulica", "Ulica"},
        {"PSC", "PSC", "PSC"},
        {"Obec", "Obec", "Obec"}};
    return c;
}

const QList<GridColumn> &obyvateliaColumns()
{
    static const QList<GridColumn> c{
        {"COALESCE(Priezvisko, '') || ' ' || COALESCE(Meno, '')", "MenoPriezvisko", "Priezvisko a meno"},
        {"Titul", "Titul", "Titul"},
        {"Rodeny", "Rodeny", "Rodená(ý)"},
        {"COALESCE(RodCislo1, '') || '/' || COALESCE(RodCislo2, '')", "RodneCislo", "Rodné číslo"},
        {"GetDateInCHAR(DatumNarod)", "DatumNarod", "Dátum narodenia", SortBy::Date},
        {"MiestoNarod", "MiestoNarod", "Miesto narodenia"},
        {"SupisneCislo", "SupisneCislo", "Súpisne číslo", SortBy::Number},
        {"OrientacCislo", "OrientacCislo", "Orientačné číslo"},
        {"CisloOP", "CisloOP", "Číslo OP"},
        {"Ulica", "Ulica", "Ulica"},
        {"PSC", "PSC", "PSC"},
        {"Obec", "Obec", "Obec"},
        {"ICO", "ICO", "IČO"},
        {"DIC_ICDPH", "DIC_ICDPH", "DIČ a IČDPH"}};
    return c;
}

// The grid's select ordered by one of its own columns (never by text from outside).
QString selectOf(const QList<GridColumn> &columns, const QString &table, const QString &order, const CSqlDialect &dialect)
{
    QStringList parts;
    // An order that matches no field falls back to the first column, so the select always has a
    // valid ORDER BY.
    const GridColumn *sorted = &columns.first();
    for (const GridColumn &c : columns) {
        parts << QString::fromUtf8(c.sql) + QStringLiteral(" AS ") + QString::fromLatin1(c.field);
        if (order == QLatin1String(c.field))
            sorted = &c;
    }
    QString orderBy;
    switch (sorted->sortBy) {
    case SortBy::Text:
        // The sort key wraps the whole expression instead of the alias, since not every database
        // accepts an alias inside an ORDER BY expression.
        orderBy = dialect.slovakSortKey(QString::fromUtf8(sorted->sql));
        break;
    case SortBy::Number:
        orderBy = QString::fromLatin1(sorted->field);
        break;
    case SortBy::Date:
        // The table prefix selects the stored date. The bare name would mean the alias, which is
        // formatted text: "01.12.2020" would then come before "02.01.1950".
        orderBy = table + QLatin1Char('.') + QString::fromLatin1(sorted->field);
        break;
    }
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table
           + QStringLiteral(" ORDER BY ") + orderBy;
}

QTableView *makeGrid(QWidget *parent)
{
    auto *g = new QTableView(parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setAlternatingRowColors(true);
    g->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #87ceeb; }"
                                    " QHeaderView::section { background: #87ceeb; font-weight: bold; }"));
    g->horizontalHeader()->setSectionsClickable(true);
    g->horizontalHeader()->setCursor(Qt::PointingHandCursor);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    return g;
}

// The Windows register's ads.ini as BasedConfig.ini names it; empty when the DOS files are used.
QString registerAdsIni()
{
    const QString file = CGlobalVar::instance().getBasegConfigIniFilePath();
    // An empty path from the global settings means the default configuration file.
    return CBasedConfig(file.isEmpty() ? CBasedConfig::defaultFileName() : file).importZPelmo();
}

} // namespace

TFUdajeDOS::TFUdajeDOS(TDMDefault &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_zomrelyOrder(QStringLiteral("MenoPriezvisko")),
      m_obyvateliaOrder(QStringLiteral("MenoPriezvisko"))
{
    setObjectName(QStringLiteral("TFUdajeDOS"));
    setWindowTitle(QStringLiteral("Údaje (obyvatelia)"));
    setWindowFlag(Qt::Tool);
    resize(900, 520);
    m_vymazatTabulky = CIniFile::isTrue(
        CIniFile(TFImportzEOProperties::iniFileName()).readValue(QStringLiteral("VymazatTabulky"), CIniFile::falseText()));

    auto *menu = new QMenuBar(this);
    menu->addAction(QStringLiteral("Aktualizácia"), this, &TFUdajeDOS::aktualizacia1Click);
    PageControl = new QTabWidget(this);
    DBGrid_Zomrely = makeGrid(PageControl);
    DBGrid_Obyvatelia = makeGrid(PageControl);
    PageControl->addTab(DBGrid_Zomrely, QStringLiteral("Zomrelí"));
    PageControl->addTab(DBGrid_Obyvatelia, QStringLiteral("Obyvatelia"));
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(PageControl);

    adsqZomrely = new QSqlQueryModel(this);
    adsqObyvatelia = new QSqlQueryModel(this);
    DBGrid_Zomrely->setModel(adsqZomrely);
    DBGrid_Obyvatelia->setModel(adsqObyvatelia);
    connect(DBGrid_Zomrely->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFUdajeDOS::sortZomrely);
    connect(DBGrid_Obyvatelia->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFUdajeDOS::sortObyvatelia);
    reload();
    // These counts are complete only because reload has already fetched all rows. The zero delay
    // matters: a direct call would run the import window's event loop inside this constructor.
    if (adsqZomrely->rowCount() == 0 && adsqObyvatelia->rowCount() == 0)
        QTimer::singleShot(0, this, &TFUdajeDOS::aktualizacia1Click); // once the window is up
}

TFUdajeDOS::~TFUdajeDOS()
{
    // An exception must not leave a destructor, as that would end the program.
    try {
        CIniFile ini(TFImportzEOProperties::iniFileName());
        ini.writeValue(QStringLiteral("VymazatTabulky"), m_vymazatTabulky ? CIniFile::trueText() : CIniFile::falseText());
        ini.save();
    } catch (...) {
        // A settings file that cannot be written costs only this option.
    }
}

void TFUdajeDOS::reload()
{
    const QSqlDatabase db = m_dm.getAdsConnection();
    const CSqlDialect dialect = CSqlDialect::of(db);
    adsqZomrely->setQuery(selectOf(zomrelyColumns(), QStringLiteral("tbEOZomr"), m_zomrelyOrder, dialect), db);
    adsqObyvatelia->setQuery(selectOf(obyvateliaColumns(), QStringLiteral("tbEOObyvatelia"), m_obyvateliaOrder, dialect), db);
    // For databases that do not report a result's size, the model loads rows in blocks. Fetching
    // to the end makes rowCount() the real total and the scroll bar cover the whole table.
    while (adsqZomrely->canFetchMore())
        adsqZomrely->fetchMore();
    while (adsqObyvatelia->canFetchMore())
        adsqObyvatelia->fetchMore();
    // Must follow setQuery: the model refuses header data for columns it does not have yet.
    setTitles();
}

void TFUdajeDOS::setTitles()
{
    auto titles = [](QSqlQueryModel *m, QTableView *grid, const QList<GridColumn> &cols, const QString &order) {
        for (int i = 0; i < cols.size(); ++i) {
            const QString title = QString::fromUtf8(cols.at(i).title);
            m->setHeaderData(i, Qt::Horizontal, title);
            // The empty QVariant takes the blue off the column sorted before, because the model
            // keeps header data for each section until it is overwritten.
            m->setHeaderData(i, Qt::Horizontal,
                             order == QLatin1String(cols.at(i).field) ? QVariant(QColor(Qt::blue)) : QVariant(),
                             Qt::ForegroundRole);
            // One and a half title widths plus 8 pixels: a title 100 pixels wide gets a column of
            // 158.
            grid->setColumnWidth(i, grid->fontMetrics().horizontalAdvance(title) * 3 / 2 + 8);
        }
    };
    titles(adsqZomrely, DBGrid_Zomrely, zomrelyColumns(), m_zomrelyOrder);
    titles(adsqObyvatelia, DBGrid_Obyvatelia, obyvateliaColumns(), m_obyvateliaOrder);
}

void TFUdajeDOS::sortZomrely(int column)
{
    // Only a field name from the list reaches the SQL. An index outside the list keeps the
    // previous order, yet the grids are still read again. Clicking the same header twice does not
    // reverse the order.
    if (column >= 0 && column < zomrelyColumns().size())
        m_zomrelyOrder = QString::fromLatin1(zomrelyColumns().at(column).field);
    reload();
}

void TFUdajeDOS::sortObyvatelia(int column)
{
    // Indexes are not interchangeable between the grids: 6 is SupisneCislo here but DatumUmrtia in
    // the deceased grid.
    if (column >= 0 && column < obyvateliaColumns().size())
        m_obyvateliaOrder = QString::fromLatin1(obyvateliaColumns().at(column).field);
    reload();
}

void TFUdajeDOS::aktualizacia1Click()
{
    try {
        // The configuration is read at each command, so a changed setting takes effect without
        // reopening this window. Exceptions stop here because they must not pass through Qt's
        // event loop. A failure inside the import itself is shown by the import window and does
        // not arrive here.
        if (!registerAdsIni().isEmpty())
            aktualizaciaZPelmo();
        else
            aktualizacia();
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, QStringLiteral("TFUdajeDOS.Aktualizova1Click"), this);
    }
}

void TFUdajeDOS::aktualizaciaZPelmo()
{
    const QString path = CEOImport::registerDictionaryPath(registerAdsIni(), CGlobalVar::instance().getkodObce());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return; // no register database: nothing is imported and nothing is shown
    TFImportWinPelmo window(m_dm, this);
    // Must come before exec(), since it stores the job the worker will run; if it throws, the
    // window is never shown.
    window.setPathToWinPelmo(path);
    window.exec();
    // Done whatever exec() returned: after a failed import the tables hold their former rows, and
    // the grids simply show those again.
    reload();
}

void TFUdajeDOS::aktualizacia()
{
    const CIniFile ini(TFImportzEOProperties::iniFileName());
    const QString zomrely = ini.readValue(QStringLiteral("Zomrely"));
    const QString obyvatelia = ini.readValue(QStringLiteral("Obyvatelia"));
    // Both settings name files, not folders, and both files must exist, so a missing one stops the
    // command before either table is touched.
    if (zomrely.isEmpty() || obyvatelia.isEmpty() || !QFileInfo(zomrely).isFile() || !QFileInfo(obyvatelia).isFile()) {
        TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(61), QStringLiteral("61"), this);
        return;
    }
    TFImportZEO window(m_dm, this);
    // Only the folders are passed on, so "C:/eo/PELMO.DBF" becomes "C:/eo". The residents' folder
    // goes first; both arguments are strings, so the compiler would not notice a swap.
    window.setPathToObyvateliaPathToZomr(QFileInfo(obyvatelia).absolutePath(), QFileInfo(zomrely).absolutePath());
    window.exec();
    reload();
}
