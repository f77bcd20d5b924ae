/*
 * Checks, without a database, the date arithmetic and argument checks behind the lease report
 * statements. The first test pins the two deadline bounds to hand-worked dates. The second
 * compares the same bounds, day by day, with the CService predicates, so a change to either side
 * alone shows up as a disagreement. The last test passes bad arguments to the statement builders
 * and expects CKolvaryException.
 */
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CService.h"

#include <gtest/gtest.h>

using R = CSQLCommand;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

TEST(ReportDeadlines, BoundsFollowTheClockAndClampToTheMonthEnd)
{
    // The lead counts months: 31.10.2024 plus 4 would be 31.02.2025, which clamps to 28.02.2025,
    // or to the 29th in leap year 2024.
    struct Case {
        QDateTime clock;
        int lead;
        QDate lastEnded, lastEnding;
    };
    const std::vector<Case> cases = {
        {QDateTime(d(2024, 6, 15), QTime(10, 0)), 4, d(2024, 6, 15), d(2024, 10, 15)},
        // At midnight a period ending today has not ended yet.
        {QDateTime(d(2024, 6, 15), QTime(0, 0)), 4, d(2024, 6, 14), d(2024, 10, 14)},
        {QDateTime(d(2024, 6, 15), QTime(0, 0, 1)), 4, d(2024, 6, 15), d(2024, 10, 15)},
        {QDateTime(d(2024, 10, 31), QTime(8, 0)), 4, d(2024, 10, 31), d(2025, 2, 28)},
        {QDateTime(d(2023, 10, 31), QTime(8, 0)), 4, d(2023, 10, 31), d(2024, 2, 29)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock.toString(Qt::ISODate).toStdString());
        const R::LeaseDeadlines b = R::leaseDeadlines(c.clock, c.lead);
        EXPECT_EQ(b.lastEnded, c.lastEnded);
        EXPECT_EQ(b.lastEnding, c.lastEnding);
    }
}

// The bounds the notice and reminder statements bind select exactly the periods that the list colours
// (CService) mark as ended or ending soon.
TEST(ReportDeadlines, BoundsAgreeWithTheLeasePeriodTests)
{
    // Midnight at a month end exposes the order of the steps: from 31.10.2023 with lead 4, going
    // back a day first gives 29.02.2024, adding the months first gives 28.02.2024.
    const std::vector<QDateTime> clocks = {
        QDateTime(d(2024, 6, 15), QTime(0, 0)),   QDateTime(d(2024, 6, 15), QTime(0, 0, 1)),
        QDateTime(d(2024, 10, 31), QTime(23, 59)), QDateTime(d(2023, 10, 31), QTime(0, 0)),
        QDateTime(d(2024, 1, 31), QTime(12, 0)),  QDateTime(d(2024, 12, 31), QTime(0, 0)),
    };
    for (const QDateTime &clock : clocks) {
        for (int lead : {0, 1, 4, 13}) {
            const R::LeaseDeadlines b = R::leaseDeadlines(clock, lead);
            // Three spare days on either side make the scan cross both bounds.
            for (QDate end = clock.date().addDays(-3); end <= clock.date().addMonths(lead).addDays(3); end = end.addDays(1)) {
                SCOPED_TRACE(clock.toString(Qt::ISODate).toStdString() + " +" + std::to_string(lead) + " "
                             + end.toString(Qt::ISODate).toStdString());
                EXPECT_EQ(end <= b.lastEnded, CService::IsLehotaNaOznamenie(end, clock));
                // The lower bound is exclusive, so a period already ended does not also count as
                // ending soon.
                EXPECT_EQ(end > b.lastEnded && end <= b.lastEnding, CService::IsLehotaNaUpozornenie(end, clock, lead));
            }
        }
    }
}

// Arguments that would give a statement without meaning are refused before any SQL is built.
TEST(ReportArguments, InvalidDatesConditionsAndClockAreRefused)
{
    const QDate ok = d(2024, 1, 1);
    EXPECT_THROW(R::PlatbyZadanomTerm({QDate(), ok}), CKolvaryException);
    EXPECT_THROW(R::KoniecPlatnostouPrenajmu({ok, QDate()}), CKolvaryException);
    EXPECT_THROW(R::ZosnulyByDate({QDate(), ok}), CKolvaryException);
    EXPECT_THROW(R::PrehladPoplatkovMaster({ok, ok, ok, QDate()}), CKolvaryException);
    EXPECT_THROW(R::tlac_VypocetUhradyZaUctovanie(R::NamesiacRok::NaRok, QDate(), QString()), CKolvaryException);
    // The casts give values outside the accepted conditions, which the enum type itself does not
    // prevent.
    EXPECT_THROW(R::StavMaster(static_cast<R::StavPodmienka>(0)), CKolvaryException);
    EXPECT_THROW(R::StavDetail(static_cast<R::StavPodmienka>(8)), CKolvaryException);
    EXPECT_THROW(R::getAllOznamenieSkoncPlat(QDateTime()), CKolvaryException);
    // A valid condition must pass, or a builder that always throws would satisfy the checks above.
    EXPECT_NO_THROW(R::StavDetail(R::StavPodmienka::DlhAleboNula));
}

} // namespace
