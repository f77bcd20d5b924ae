#pragma once

#include "CContractChecks.h"
#include "CContractSession.h"
#include "CTenantPickerList.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class TDMDefault;

// "Zmluva": one lease contract with its tenant, grave places (and their deceased), lease periods and
// payments. Everything is edited in the session's working tables; "Uložiť" writes it all in one
// transaction, and closing without saving gives back every reserved row and lock.
//
// The tenant's fields are edited here in place, or taken from the tenant picker ("Vyhľadať najomnika").
// Leaving a field runs its check; the save runs them all.
class TFZmluva : public QDialog {
    Q_OBJECT
public:
    explicit TFZmluva(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFZmluva() override;

    // tempZmlID "-1" for a new contract; najomnikID and orderby are kept for the callers' form.
    void openDB(const QString &tempZmlID, const QString &najomnikID, const QString &orderby, int tempPridatEdit);
    // The contract saved by the last "Uložiť"; -1 from the press until a save completes.
    static qint64 getZmlID() { return s_zmlId; }
    // The contract this window wrote, -1 when it wrote nothing.
    qint64 savedContractId() const { return m_savedId; }
    // Where "Vyhľadať najomnika" gets its choice from, given the tenant row's ID; by default the tenant
    // picker window.
    void setTenantPicker(std::function<TenantChoice(const QString &)> picker) { m_picker = std::move(picker); }
    // "Vyhľadať najomnika": the choice becomes the contract's tenant.
    void pickTenant();
    QPushButton *button(const QString &name) const;

    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QPushButton *saveButton() const { return m_save; }
    CContractSession *session() const { return m_session.get(); }
    bool selfClose() const { return m_selfClose; }
    // The save checks in order on what the window shows; the failure is shown, the focus moved.
    bool controllBeforePost();
    // The checks of one field as it is left; the failure is shown. True when they pass.
    bool CheckFillComponents(const QString &name);
    // "Uložiť": checks, then the whole contract in one transaction. True when written.
    bool save();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLineEdit *addField(const QString &name, int maxLength = 0, bool digitsOnly = false);
    ContractFormValues formValues() const;
    void showValues();
    void showTenant();
    void fitGrids();
    void applyTenantKind();
    void setPaymentCaptions();
    void storeValues();
    void refreshGrids();
    void markEdited() { m_edited = true; updateButtons(); }
    void updateButtons();
    qint64 selectedId(QTableView *view) const;
    void addPlace();
    void editPlace(qint64 id, bool felvanVeve);
    void removePlace();
    void afterPlacesChanged();
    void addPeriod();
    // A new period always takes its rate from the places; an existing one only while fee updates are on.
    void editPeriod(qint64 id, bool updateRate);
    void removePeriod();
    // The checks "Pridať" and "Edit" of the periods need first: the contract's start and a whole place.
    bool periodPreChecks();
    // The selected period when it is the contract's latest (the only one that may change), else -1.
    qint64 latestSelectedPeriod() const;
    void payments();
    void chooseAccount();
    void derivedBirthDate();
    // An emptied first birth-number half empties the date of birth it gave.
    void birthNumberEmptied();
    QWidget *focusOf(CContractChecks::Field f) const;

    TDMDefault &m_dm;
    std::unique_ptr<CContractSession> m_session;
    QHash<QString, QLineEdit *> m_fields;
    QCheckBox *m_hotovosti = nullptr;
    QCheckBox *m_cezUcet = nullptr;
    QPushButton *m_account = nullptr;
    QTableView *m_placesView = nullptr;
    QTableView *m_periodsView = nullptr;
    QSqlQueryModel *m_placesModel = nullptr;
    QSqlQueryModel *m_periodsModel = nullptr;
    QPushButton *m_placeAdd = nullptr, *m_placeEdit = nullptr, *m_placeDelete = nullptr;
    QPushButton *m_periodAdd = nullptr, *m_periodEdit = nullptr, *m_periodDelete = nullptr, *m_periodPayments = nullptr;
    QPushButton *m_pickTenant = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    std::function<TenantChoice(const QString &)> m_picker;
    bool m_mayAddPeriod = true;
    bool m_edited = false;
    bool m_tenantEdited = false;
    bool m_selfClose = false;
    bool m_enabledUpdateObdobie = false;
    bool m_saved = false;
    bool m_noPlaceAtOpening = false;
    bool m_birthNumberTyped = false;
    qint64 m_savedId = -1;
    static inline qint64 s_zmlId = -1;
};
