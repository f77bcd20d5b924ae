#include "CSampleTown.h"

#include "CKolvaryException.h"
#include "CLeaseFee.h"
#include "CMoneyRules.h"
#include "CSqlCatalogueBase.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <random>

namespace {

constexpr int kPeriodsPerContract = 2;

// The tables the town writes; it goes only into a database where all of them are empty.
const char *const kTables[] = {"Cintorin", "TypHrobov", "TypHrobovSadzby", "Najomnik", "Zmluva", "Lehota", "PlatobneUdaje",
                               "HroboveMiesta", "Zosnuly", "Vypoved", "tbOrganizacia", "tbUcetPrijemca"};

// std::mt19937_64 is fully specified by the standard, so a seed gives the same town everywhere.
class Dice {
public:
    explicit Dice(quint64 seed) : m_rng(seed) {}
    int below(int n) { return int(m_rng() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N> const T &pick(const T (&items)[N]) { return items[below(int(N))]; }
    QDate date(const QDate &from, const QDate &to) { return from.addDays(below(int(from.daysTo(to)) + 1)); }

private:
    std::mt19937_64 m_rng;
};

const char *const kMaleNames[] = {"Ján", "Peter", "Jozef", "Michal", "Martin", "Tomáš", "Marek", "Milan", "Pavol", "Juraj",
                                  "Štefan", "Ladislav", "Vladimír", "Miroslav", "Dušan", "Igor", "Róbert", "Lukáš",
                                  "Andrej", "Ľubomír", "Karol", "Anton", "František", "Rudolf", "Ondrej"};
const char *const kFemaleNames[] = {"Mária", "Anna", "Zuzana", "Eva", "Katarína", "Jana", "Helena", "Monika", "Lucia",
                                    "Ivana", "Martina", "Alžbeta", "Veronika", "Gabriela", "Silvia", "Terézia", "Marta",
                                    "Ľudmila", "Margita", "Oľga", "Božena", "Dagmar", "Viera", "Emília"};
// Male surnames; the female form is built from them.
const char *const kSurnames[] = {"Horváth", "Kováč", "Varga", "Tóth", "Nagy", "Baláž", "Szabó", "Molnár", "Balog",
                                 "Lukáč", "Novák", "Kollár", "Németh", "Oravec", "Kráľ", "Šimko", "Polák", "Hudák",
                                 "Marko", "Gajdoš", "Urban", "Sloboda", "Bartoš", "Vlček", "Čech", "Ďurica", "Mikuš",
                                 "Fekete", "Jurčo", "Hronec", "Blaško", "Žiak", "Kučera", "Richter", "Šťastný", "Veselý",
                                 "Malý", "Čierny", "Biely", "Dobrý"};
const char *const kStreets[] = {"Hlavná", "Školská", "Záhradná", "Hviezdoslavova", "Štúrova", "SNP", "Mierová", "Nová",
                                "Krátka", "Dlhá", "Jarná", "Lipová", "Orgovánová", "Partizánska", "Sládkovičova",
                                "Kollárova", "Kukučínova", "Nábrežná", "Poľná", "Cintorínska", "Hurbanova", "Moyzesova"};
const char *const kTowns[] = {"Kolvary", "Bratislava", "Trnava", "Nitra", "Trenčín", "Žilina", "Banská Bystrica",
                              "Prešov", "Košice", "Martin", "Poprad", "Zvolen", "Lučenec", "Senica", "Piešťany"};
// The postcode of each town above, in the same order.
const char *const kTownPostcodes[] = {"05999", "81101", "91701", "94901", "91101", "01001", "97401", "08001",
                                      "04001", "03601", "05801", "96001", "98401", "90501", "92101"};
static_assert(std::size(kTownPostcodes) == std::size(kTowns));
const char *const kSections[] = {"A", "B", "C", "D", "E", "F", "G", "H", "1", "2", "3", "4", "5", "6", "7", "8",
                                 "9", "10", "11", "12", "I", "II", "III", "IV"};
struct GraveType {
    const char *code;
    const char *popis;
    double eur;
};
// Why a contract was ended with the cancellation of its grave places (the reason code 0 of a termination
// notice): the places stay with the ended contract, no longer leased, and no copy of them is made.
const char *const kCancellations[] = {
    "Nájomca požiadal o zrušenie hrobového miesta po prevoze pozostatkov na iný cintorín.",
    "Nájomné nebolo zaplatené ani po písomnom upozornení, hrobové miesto sa ruší.",
    "Nájomca zomrel a nikto z blízkych osôb neprejavil záujem o pokračovanie nájmu, hrobové miesto sa ruší.",
    "Zrušenie hrobového miesta na žiadosť nájomcu, ktorý sa odsťahoval a o hrob sa nemôže starať.",
    "Hrobové miesto sa ruší pre rozšírenie cintorínskeho chodníka, nájomcovi bolo ponúknuté iné miesto.",
    "Nájomca sa vzdal nájmu, hrobové miesto sa po uplynutí tlecej doby ruší."};
const GraveType kTypes[] = {{"J", "Jednohrob", 10}, {"D", "Dvojhrob", 20},    {"T", "Trojhrob", 30},
                            {"U", "Urnový hrob", 6}, {"H", "Hrobka", 40},      {"DH", "Detský hrob", 5}};

QString female(const QString &surname)
{
    if (surname.endsWith(QStringLiteral("ý")))
        return surname.left(surname.size() - 1) + QStringLiteral("á");
    if (surname.endsWith(QLatin1Char('o')) || surname.endsWith(QLatin1Char('a')))
        return surname.left(surname.size() - 1) + QStringLiteral("ová");
    return surname + QStringLiteral("ová");
}

struct Person {
    QString meno, priezvisko, rc1, rc2;
    QDate narodeny;
};

Person person(Dice &d, const QDate &bornFrom, const QDate &bornTo)
{
    Person p;
    const bool woman = d.chance(50);
    p.meno = QString::fromUtf8(woman ? d.pick(kFemaleNames) : d.pick(kMaleNames));
    const QString surname = QString::fromUtf8(d.pick(kSurnames));
    p.priezvisko = woman ? female(surname) : surname;
    p.narodeny = d.date(bornFrom, bornTo);
    p.rc1 = QStringLiteral("%1%2%3")
                .arg(p.narodeny.year() % 100, 2, 10, QLatin1Char('0'))
                .arg(p.narodeny.month() + (woman ? 50 : 0), 2, 10, QLatin1Char('0'))
                .arg(p.narodeny.day(), 2, 10, QLatin1Char('0'));
    // Numbers given before 1954 have three digits after the slash, later ones four.
    const int digits = p.narodeny.year() < 1954 ? 3 : 4;
    p.rc2 = QStringLiteral("%1").arg(d.below(digits == 3 ? 1000 : 10000), digits, 10, QLatin1Char('0'));
    return p;
}

// The crowns of a euro amount at the conversion rate, to the thousandth, as the rate editor writes them.
QString crowns(double eur)
{
    return QString::number(std::nearbyint(eur * CMoneyRules::KurzSkkEur * 1000) / 1000, 'g', 12);
}

// A prepared insert that takes one row of values at a time.
class Insert {
public:
    // Prepared once without values (SqlStatement refuses placeholders without their values); each row
    // binds its own.
    Insert(const QSqlDatabase &db, const QString &sql) : m_query(db)
    {
        if (!m_query.prepare(sql))
            throw CKolvaryException(m_query.lastError().text() + QStringLiteral(" - ") + sql);
    }
    void row(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            throw CKolvaryException(m_query.lastError().text() + QStringLiteral(" - ") + m_query.lastQuery());
        ++m_rows;
    }
    qint64 rows() const { return m_rows; }

private:
    QSqlQuery m_query;
    qint64 m_rows = 0;
};

QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

} // namespace

qint64 CSampleTown::insertRows(const QSqlDatabase &db, quint64 seed, const Size &size, const Organisation &organisation)
{
    Dice d(seed);
    qint64 rows = 0;
    const QDate euro = CMoneyRules::datumPrechoduNaEuro();

    Insert cintorin(db, QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (?, ?, ?, ?)"));
    const char *const cemeteries[] = {"Mestský cintorín", "Cintorín Kalvária", "Cintorín pri kostole sv. Martina",
                                      "Nový cintorín", "Židovský cintorín"};
    for (int i = 0; i < 5; ++i)
        cintorin.row({i + 1, i + 1, QString::fromUtf8(cemeteries[i]), QStringLiteral("Cintorínska %1, %2").arg(i + 1).arg(organisation.obec)});
    rows += cintorin.rows();

    Insert typ(db, QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis, SadzbaSKK, SadzbaEUR) VALUES (?, ?, ?, ?, ?)"));
    Insert sadzba(db, QStringLiteral("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR, SadzbaSKK, ID) VALUES (?, ?, ?, ?, ?)"));
    int typId = 0, sadzbaId = 0;
    for (const GraveType &t : kTypes) {
        typ.row({++typId, QString::fromUtf8(t.code), QString::fromUtf8(t.popis), crowns(t.eur), QString::number(t.eur)});
        // The valid-from dates in the stored form every other writer uses, so the rate lookups find them.
        sadzba.row({QString::fromUtf8(t.code), CSqlCatalogueBase::date(QDate(2009, 1, 1)), QString::number(t.eur * 0.8),
                    crowns(t.eur * 0.8), ++sadzbaId});
        sadzba.row({QString::fromUtf8(t.code), CSqlCatalogueBase::date(QDate(2020, 1, 1)), QString::number(t.eur), crowns(t.eur), ++sadzbaId});
    }
    rows += typ.rows() + sadzba.rows();

    // Grave places laid out cemetery by cemetery, section by section, 40 graves to a row.
    QList<int> contractOfPlace(size.places + 1, 0);
    // Contracts take one place, some two or three: 100 places carry 60 contracts on about 75 of them.
    QList<QList<int>> placesOfContract(size.contracts + 1);
    {
        int next = 1;
        for (int c = 1; c <= size.contracts; ++c) {
            const int n = d.chance(80) ? 1 : (d.chance(85) ? 2 : 3);
            for (int k = 0; k < n && next <= size.places; ++k) {
                placesOfContract[c] << next;
                next += d.chance(75) ? 1 : 2; // free places between the leased ones
            }
        }
        for (int c = 1; c <= size.contracts; ++c)
            for (int p : std::as_const(placesOfContract[c]))
                contractOfPlace[p] = c;
    }

    Insert najomnik(db, QStringLiteral("INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, Titul, CisloOP, Ulica, "
                                       "SupisneCislo, PSC, Obec, OrientacCislo, DatumNarod) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Insert zmluva(db, QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd, ZmlDo, Hotovosti, VarSymb) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    Insert lehota(db, QStringLiteral("INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, Splatnost, "
                                     "PracovnaSadzb, Predpis, UhradaSKK, UhradaEur, ZmluvaID) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Insert platba(db, QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID, RodCislo1, RodCislo2, PlatitelMeno, "
                                     "PlatitelPriezvisko, VariabilSymbol, PotrvCislo, DatumPlatby, PlatbaEur, PlatbaSkk) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QStringList titles{QString(), QString(), QString(), QString(), QStringLiteral("Ing."), QStringLiteral("Mgr."),
                             QStringLiteral("MUDr."), QStringLiteral("Bc.")};

    // The contracts that have ended.
    QList<int> ended;

    // Periods take two and three payments in turn: 2.5 payments a period.
    int paymentId = 0, periodId = 0;
    const int lengths[] = {5, 10, 10, 15};
    for (int c = 1; c <= size.contracts; ++c) {
        const Person p = person(d, QDate(1930, 1, 1), QDate(1990, 12, 31));
        const QString title = titles.at(d.below(int(titles.size())));
        najomnik.row({c, p.rc1, p.rc2, p.meno + QLatin1Char(' ') + p.priezvisko, orNull(title),
                      QStringLiteral("E%1").arg(d.below(1000000), 6, 10, QLatin1Char('0')),
                      QString::fromUtf8(d.pick(kStreets)), d.between(1, 2500), QStringLiteral("0%1").arg(d.between(1000, 9999)),
                      QString::fromUtf8(d.pick(kTowns)), QString::number(d.between(1, 120)), p.narodeny});

        QStringList typy;
        for (int pl : std::as_const(placesOfContract[c]))
            typy << QString::fromUtf8(kTypes[pl % int(std::size(kTypes))].code);
        const QDate start = d.date(QDate(1995, 1, 1), QDate(2008, 6, 30));
        QDate from = start;
        int current = 0;
        for (int k = 0; k < kPeriodsPerContract; ++k) {
            const int years = k == 0 ? 10 : d.pick(lengths);
            const QDate to = from.addYears(years).addDays(-1);
            const QDate issued = from.addDays(-d.between(0, 30));
            const bool skk = issued < euro;
            // The rate the period editor takes for the period: the dated rates valid on its start.
            const double sadzba = CLeaseFee::pracovnaSadzba(db, typy, from, issued);
            const double predpis = sadzba * years;
            // Most pay in full, the others a part.
            const int share = d.chance(85) ? 100 : d.between(10, 90);
            double left = std::nearbyint(predpis * share) / 100;
            const int nPayments = (++periodId % 2 == 0) ? 3 : 2;
            double paidSkk = 0, paidEur = 0;
            for (int i = 0; i < nPayments; ++i) {
                const double amount = i + 1 < nPayments ? std::nearbyint(left / 2 * 100) / 100 : left;
                left -= amount;
                // Not before the contract began: the payment window refuses such a date.
                const QDate when = std::max(d.date(issued, issued.addDays(90)), start);
                const bool inSkk = when < euro;
                // A crown period paid after the change of currency is paid in euros.
                const double eur = skk ? CMoneyRules::SkkToEur(amount) : amount;
                if (inSkk)
                    paidSkk += amount;
                else
                    paidEur += eur;
                // Paid in cash against a receipt, numbered in digits as the payment window takes it; no variable
                // symbol, which would make it a payment by account without the payer's account, one the
                // payment window refuses to save.
                platba.row({++paymentId, periodId, p.rc1.toInt(), p.rc2.toInt(), p.meno, p.priezvisko,
                            QVariant(), QString::number(paymentId),
                            when, inSkk ? QVariant() : QVariant(eur), inSkk ? QVariant(amount) : QVariant()});
            }
            lehota.row({periodId, from, to, years, issued, issued.addDays(30), sadzba, predpis,
                        paidSkk > 0 ? QVariant(paidSkk) : QVariant(), paidEur > 0 ? QVariant(paidEur) : QVariant(), c});
            current = periodId;
            from = to.addDays(1);
        }
        // An ended contract ends with its last period.
        const bool isEnded = d.chance(4);
        if (isEnded)
            ended << c;
        zmluva.row({c, QStringLiteral("%1/%2").arg(c).arg(start.year()), c, current, start,
                    isEnded ? QVariant(from.addDays(-1)) : QVariant(), d.chance(60),
                    QString::number(c).rightJustified(10, QLatin1Char('0'))});
    }
    rows += najomnik.rows() + zmluva.rows() + lehota.rows() + platba.rows();

    // Each ended contract has the notice that ended it, as the termination window writes one: the reason
    // with its code, the end date being the contract's. The reasons come from dice of their own, so the
    // rest of the town is the same as before the notices were written.
    Insert vypoved(db, QStringLiteral("INSERT INTO Vypoved (ID, ZmlID, Dovod, DovodInt) VALUES (?, ?, ?, ?)"));
    Dice reasons(seed ^ 0x5659504f564544ULL);
    for (const int c : std::as_const(ended))
        vypoved.row({vypoved.rows() + 1, c, QString::fromUtf8(reasons.pick(kCancellations)), 0});
    rows += vypoved.rows();

    Insert miesto(db, QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, "
                                     "Poznamka, VojnovyHrob, Pamiatka, PocetPochov, ZmluvaID) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // What each place records as buried; raised below where more deceased lie in it.
    QList<int> recordedBuried(size.places + 1, 0);
    constexpr int perRow = 40, rowsPerSection = 25;
    const int perCemetery = size.places / 5;
    for (int id = 1; id <= size.places; ++id) {
        const int i = id - 1;
        const int cemetery = 1 + i / perCemetery;
        const int within = i % perCemetery;
        const int section = within / (perRow * rowsPerSection);
        const int row = (within / perRow) % rowsPerSection + 1;
        miesto.row({id, cemetery, QString::fromUtf8(kSections[section % int(std::size(kSections))]) +
                                      (section >= int(std::size(kSections)) ? QString::number(section / int(std::size(kSections))) : QString()),
                    QString::number(row), within % perRow + 1, QString::fromUtf8(kTypes[id % int(std::size(kTypes))].code),
                    d.chance(3) ? QVariant(QStringLiteral("Kamenný obrubník")) : QVariant(), d.chance(1), d.chance(1),
                    recordedBuried[id] = d.between(1, 4), contractOfPlace[id] ? QVariant(contractOfPlace[id]) : QVariant()});
    }
    rows += miesto.rows();

    // The deceased's editor requires a postcode: each lived in a town with its own.
    Insert zosnuly(db, QStringLiteral("INSERT INTO Zosnuly (ID, RodCislo1, RodCislo2, Priezvisko, Meno, DatumNarod, MiestoNarod, "
                                      "Obec, PSC, Ulica, SupisneCislo, DatumUmrtia, MiestoUmrtia, DatumUlozenia, Hlbka, "
                                      "HroboveMiestoID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QList<int> buried(size.places + 1, 0);
    for (int id = 1; id <= size.deceased; ++id) {
        const Person p = person(d, QDate(1900, 1, 1), QDate(1995, 12, 31));
        const QDate died = d.date(p.narodeny.addYears(1), QDate(2025, 12, 31));
        const QString birthPlace = QString::fromUtf8(d.pick(kTowns));
        const int town = d.below(int(std::size(kTowns)));
        const QString street = QString::fromUtf8(d.pick(kStreets));
        const int supisneCislo = d.between(1, 2500);
        const QString diedIn = QString::fromUtf8(d.pick(kTowns));
        const QDate laid = died.addDays(d.between(2, 7));
        const int place = 1 + d.below(size.places);
        ++buried[place];
        zosnuly.row({id, p.rc1, p.rc2, p.priezvisko, p.meno, p.narodeny, birthPlace, QString::fromUtf8(kTowns[town]),
                     QString::fromLatin1(kTownPostcodes[town]), street, supisneCislo, died, diedIn, laid, 1.8, place});
    }
    rows += zosnuly.rows();
    // A place records at least the deceased it holds.
    Insert pocet(db, QStringLiteral("UPDATE HroboveMiesta SET PocetPochov = ? WHERE ID = ?"));
    for (int id = 1; id <= size.places; ++id)
        if (buried[id] > recordedBuried[id])
            pocet.row({buried[id], id});

    Insert organizacia(db, QStringLiteral("INSERT INTO tbOrganizacia (ID, MenoPriezviskoStaros, Obec, Ulica, SupisneCislo, PSC, ICO, "
                                          "DIC, KodObce) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"));
    organizacia.row({QStringLiteral("Ing. Ján Veľký"), organisation.obec, QStringLiteral("Hlavná"), 1, QStringLiteral("01001"),
                     organisation.ico, QStringLiteral("2021234567"), organisation.kodObce});
    Insert ucet(db, QStringLiteral("INSERT INTO tbUcetPrijemca (ID, Account, CodeBank, Iban) VALUES (1, ?, ?, ?)"));
    // A number that passes the Slovak weighted test, stored with its empty prefix as the account editor
    // writes it (16 digits, which the payment window wants of a recipient's account), with the IBAN it
    // makes with the bank code.
    ucet.row({QStringLiteral("0000001234567899"), QStringLiteral("0200"), QStringLiteral("SK1802000000001234567899")});
    return rows + 2;
}

bool CSampleTown::isEmpty(const QSqlDatabase &db)
{
    for (const char *table : kTables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table))))
            throw CKolvaryException(q.lastError().text() + QStringLiteral(" >>CSampleTown.isEmpty"));
        if (q.next())
            return false;
    }
    return true;
}

qint64 CSampleTown::fill(QSqlDatabase &db, quint64 seed, const Size &size, const Organisation &organisation)
{
    if (!db.transaction())
        throw CKolvaryException(db.lastError().text() + QStringLiteral(" >>CSampleTown.fill"));
    try {
        // Checked inside the transaction, so two runs at once cannot both find the tables empty.
        if (!isEmpty(db))
            throw CKolvaryException(QStringLiteral("databáza už obsahuje záznamy (ukážkové údaje sa pridávajú len do prázdnej databázy)"));
        const qint64 rows = insertRows(db, seed, size, organisation);
        if (!db.commit())
            throw CKolvaryException(db.lastError().text() + QStringLiteral(" >>CSampleTown.fill"));
        return rows;
    } catch (...) {
        db.rollback();
        throw;
    }
}
