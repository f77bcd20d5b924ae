#pragma once

#include "CFieldValidators.h"

#include <QSqlRecord>
#include <QString>
#include <functional>
#include <optional>

class CWorkingTableModel;
class TDMDefault;

// The save pipeline of the shared tables: what happens when an editing window saves its working row.
// Per table: the new-record rule (an ID from the data module's atomic allocator, locked at once), the
// before-post rule (links to the contract being edited, the change stamp, the duplicate-tenant rule),
// and the after-post rule, which writes the working row into the real row that this connection holds
// locked (TDMDefault::insertintoLockedRecord). The window's edits are written into the real row first
// and into the working table only when that succeeded, so a failed save leaves the window with the
// user's values. A save through a lock that is not held fails loudly.
//
// The code lists (cemeteries, grave types) have no working row of their own: their rules check a row
// and write it by the catalogue's upsert.
class CSharedTableRules {
public:
    // Why a save was refused: the numbered message and its solution code, which the window shows.
    // Empty when the user declined the question and nothing is to be shown.
    struct Refusal {
        QString text;
        QString code;
        bool isEmpty() const { return text.isEmpty() && code.isEmpty(); }
    };

    enum class Table { HroboveMiesta, Zmluva, Vypoved, Zosnuly, Najomnik, Lehota, PlatobneUdaje };
    // How a payment is paid (the payment window's switch).
    enum class PaymentKind { Unknown = 0, Cash = 1, Account = 2 };

    explicit CSharedTableRules(TDMDefault &dm);

    static QString realTable(Table t);

    // The contract being edited: grave places, notices, periods and tenants saved meanwhile are tied to it.
    void setOpenContract(CWorkingTableModel *zmluva, int row = 0);
    // Whether the deceased table may gain rows (off: deceased rows are only reserved by their editor).
    void setEnabledNewRecordZosnuly(bool on) { m_newZosnulyAllowed = on; }
    // The answer to "Skutočne zmeniť údaje Nájomnika?", given by the window (it asks the user). A tenant
    // save that needs the answer fails loudly when no one gives it.
    void setConfirm(std::function<bool(const QString &)> confirm) { m_confirm = std::move(confirm); }
    void setPaymentKind(PaymentKind kind, const QString &recipientBankCode = {});

    // New-record rules: a new row in the working model with an allocated, locked ID (and for a payment
    // the lease period and contract of the row it was started from). -1 when no row may be added.
    int newRecord(Table t, CWorkingTableModel &tb);

    // Before-post, copy into the locked real row, and the working table's own write. Throws
    // CKolvaryException with the rule's trail. False when the save was refused: the tenant whose data
    // would be taken over is held by another connection (message 53), the user declined to change the
    // tenant, or the deceased or payment rule failed (their trail with "???" resp.
    // "TTempPlatobneUdajeAfterPost"); lastRefusal() says what the window shows.
    bool post(Table t, CWorkingTableModel &tb, int row = 0);
    // The duplicate-tenant rule alone, on the model's row, writing nothing to the real table: the row may
    // take another tenant's ID (locked now) or a new one (a locked placeholder), and the open contract's
    // NajomnikID follows. False when refused or declined (lastRefusal()). The caller submits the models.
    // With deferNewId a tenant that needs a new ID gets none here: its ID is left empty
    // (newTenantIdPending()) for the caller to allocate inside its own transaction.
    bool settleTenant(CWorkingTableModel &tb, int row = 0, bool deferNewId = false)
    {
        m_lastRefusal = {};
        m_deferNewTenantId = deferNewId;
        m_newTenantIdPending = false;
        const bool ok = tenantRule(tb, row);
        m_deferNewTenantId = false;
        return ok;
    }
    bool newTenantIdPending() const { return m_newTenantIdPending; }
    // The refusal of the last post() or save...() that returned false.
    const Refusal &lastRefusal() const { return m_lastRefusal; }

    // The working row as the real table takes it: each column converted to the real column's type,
    // columns the real table lacks left out. A text longer than its real column is refused.
    static QSqlRecord realRecord(const QSqlRecord &working, const QString &realTable);

    // --- Code lists ------------------------------------------------------------------------------
    struct CintorinValues {
        std::optional<qint64> id; // none for a new cemetery
        QString cislo;
        QString nazov;
        QString adresa;
    };
    CFieldCheck checkCintorin(const CintorinValues &v);
    // Checks and writes; a new cemetery gets its ID from the allocator. The ID written, or nullopt with
    // the failed check as lastRefusal().
    std::optional<qint64> saveCintorin(const CintorinValues &v);

    struct TypHrobovValues {
        std::optional<qint64> id;
        QString typ;
        QString popis;
        QString sadzbaEur; // as typed
    };
    // The euro rate as stored ("0.000") and the crown rate (euro x 30.126, halves to even); nullopt
    // when the euro rate is not a number.
    static std::optional<std::pair<QString, QString>> typHrobovRates(const QString &sadzbaEur);
    CFieldCheck checkTypHrobov(const TypHrobovValues &v);
    // Checks and writes, in one transaction with the rename of the code in the grave places and the
    // rates when an existing type's code changes.
    std::optional<qint64> saveTypHrobov(const TypHrobovValues &v);

private:
    void beforePost(Table t, CWorkingTableModel &tb, int row, qint64 &savedId);
    bool tenantRule(CWorkingTableModel &tb, int row);
    void newTenantId(CWorkingTableModel &tb, int row);
    QVariant openContractId() const;
    qint64 count(const QString &sql, const QVariantList &values);
    bool refuse(QString text, QString code);

    TDMDefault &m_dm;
    CWorkingTableModel *m_zmluva = nullptr;
    int m_zmluvaRow = 0;
    bool m_newZosnulyAllowed = false;
    PaymentKind m_paymentKind = PaymentKind::Unknown;
    QString m_recipientBankCode;
    std::function<bool(const QString &)> m_confirm;
    Refusal m_lastRefusal;
    bool m_deferNewTenantId = false;
    bool m_newTenantIdPending = false;
};
