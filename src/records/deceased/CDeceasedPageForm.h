#pragma once

#include "CDeceasedChecks.h"
#include "CDeceasedPages.h"

#include <QHash>
#include <QWidget>

class QLineEdit;

// The fields of one deceased page with their captions, and the group "Hrob" naming the place.
// Typing into a field reports edited(). With restricted keys, only digits go into the birth-number
// halves, years, postcode and house number, a "," typed into a date or the depth becomes "." and the
// depth takes only what keeps it a number.
class CDeceasedPageForm : public QWidget {
    Q_OBJECT
public:
    explicit CDeceasedPageForm(QWidget *parent = nullptr);

    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    // The column a field shows; empty for a widget that is no page field.
    QString columnOf(const QWidget *w) const;
    DeceasedPage values() const;
    void setValues(const DeceasedPage &page);
    void setPlace(const DeceasedPlace &place);
    void setRestrictedKeys(bool on) { m_restricted = on; }
    // The date-or-year pair a field belongs to, if any.
    static bool pairOf(const QString &column, CDeceasedChecks::Pair *pair);

signals:
    void edited();
    // Esc emptied the birth number or a date pair (the field's check is skipped).
    void emptiedByEscape();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *add(const QString &column, int maxLength);
    QHash<QString, QLineEdit *> m_fields;
    QLineEdit *m_cintorin;
    QLineEdit *m_sekcia;
    QLineEdit *m_rad;
    QLineEdit *m_cislo;
    bool m_restricted = true;
    bool m_loading = false;
};
