#pragma once

#include "CRegisterPick.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDMDefault;

// "Import Zomrely": one person of the residents' register at a time (living residents and registered
// deceased), to fill a deceased page from. The pick is kept for the whole program and read after the
// window has been freed.
class TFImportZomrely : public QDialog {
    Q_OBJECT
public:
    explicit TFImportZomrely(TDMDefault &dm, QWidget *parent = nullptr);

    // Clears the pick, loads the list in the current sort order and shows the first person.
    void openDB(const QString &orderby = {});

    static bool getVybral() { return s_vybral; }
    static QString getGrod1() { return s_picked.value(QStringLiteral("RodCislo1")); }
    static QString getGrod2() { return s_picked.value(QStringLiteral("RodCislo2")); }
    static QString getGmeno() { return s_picked.value(QStringLiteral("Meno")); }
    static QString getGpriezvisko() { return s_picked.value(QStringLiteral("Priezvisko")); }
    static QString getGroden() { return s_picked.value(QStringLiteral("Rodeny")); }
    static QString getGdatumNarod() { return s_picked.value(QStringLiteral("DatumNarod")); }
    static QString getGmiestoNarod() { return s_picked.value(QStringLiteral("MiestoNarod")); }
    static QString getGulica() { return s_picked.value(QStringLiteral("Ulica")); }
    static QString getGsupis() { return s_picked.value(QStringLiteral("SupisneCislo")); }
    static QString getGorient() { return s_picked.value(QStringLiteral("OrientacCislo")); }
    static QString getGpsc() { return s_picked.value(QStringLiteral("PSC")); }
    static QString getGobec() { return s_picked.value(QStringLiteral("Obec")); }
    static QString getGdatumUmrtia() { return s_picked.value(QStringLiteral("DatumUmrtia")); }
    static QString getGmiestoUmrtia() { return s_picked.value(QStringLiteral("MiestoUmrtia")); }
    // The sort order chosen last; it is also the search mode, kept between openings.
    static CRegisterPick::Order searchMode() { return s_mode; }

    const CRegisterPick &list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    void sortBy(CRegisterPick::Order order);
    // "Triediť": the sort chooser offers the surname and the birth number.
    void chooseOrder();
    void showSearch();
    void pick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCurrent();

    CRegisterPick m_list;
    QHash<QString, QLineEdit *> m_fields;
    QLabel *m_position;
    QWidget *m_searchRow;
    QLabel *m_searchLabel;
    QLineEdit *m_search;

    static inline bool s_vybral = false;
    static inline QHash<QString, QString> s_picked;
    static inline CRegisterPick::Order s_mode = CRegisterPick::Order::None;
};
