#pragma once

#include "CDeceasedChecks.h"
#include "CWorkingTable.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <memory>

class CWorkingTableModel;
class TDMDefault;

// The grave place whose deceased are paged, as the group "Hrob" shows it.
struct DeceasedPlace {
    qint64 id = -1;
    QString cintorinCislo;
    QString hrobSekcia;
    QString hrobRad;
    QString hrobCislo;
};

// The pages of the deceased buried in one grave place, one person a page, kept in the window's
// working table. Subclasses decide where a posted page goes and what closing leaves behind. Nothing
// here opens a window: checks come back as CFieldCheck, failures as CKolvaryException.
class CDeceasedPages {
public:
    explicit CDeceasedPages(TDMDefault &dm);
    virtual ~CDeceasedPages();
    CDeceasedPages(const CDeceasedPages &) = delete;
    CDeceasedPages &operator=(const CDeceasedPages &) = delete;

    // The deceased columns a page shows, in the window's order.
    static const QStringList &pageColumns();

    int pageCount() const;
    int currentPage() const { return m_current; }
    qint64 pageId(int page) const;
    QList<qint64> pageIds() const;
    DeceasedPage pageValues(int page) const;
    const DeceasedPlace &place() const { return m_place; }

    // The page shown is being edited (typed into, filled from the register).
    bool isEditing() const { return m_editing; }
    void setEditing(bool on) { m_editing = on; }

    // The check of the page shown with its typed values (completed in place); when it passes and the
    // page is being edited, the values are written (post). A page holding nobody is never written.
    CFieldCheck confirmPage(DeceasedPage &values, QString *failedColumn = nullptr, const QDate &today = QDate::currentDate());
    // Moves to another page (after confirmPage passed); the page's edit state ends.
    virtual void showPage(int page);
    // Drops the unposted edits of the page shown.
    void discard();

    // Whether the residents' register holds anybody to fill a page from.
    bool registerHasRows();

protected:
    // Writes row page of the working table (already holding the values) to where it belongs.
    virtual void writePage(int page) = 0;
    void rebuildTable(const QString &name);
    void store(int page, const DeceasedPage &values);
    void readPlace(qint64 placeId);
    QVariantMap placeColumns() const;
    CWorkingTableModel &model() const { return *m_model; }
    const CWorkingTable &table() const { return m_table; }
    void reloadModel();

    TDMDefault &m_dm;
    DeceasedPlace m_place;
    int m_current = 0;

private:
    CWorkingTable m_table;
    std::unique_ptr<CWorkingTableModel> m_model;
    bool m_editing = false;
};
