#pragma once

#include "COrganizaciaRecord.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;
class TDMDefault;

// "Organizácia": the lessor organisation's record. The main window creates it, calls openDB and shows it
// modally; nothing is read back. No record lock: there is one record and one place that edits it.
class TFOrgatnizacia : public QDialog {
    Q_OBJECT
public:
    using Field = COrganizaciaRecord::Field;

    explicit TFOrgatnizacia(TDMDefault &dm, QWidget *parent = nullptr);

    // Loads the record (an empty window when there is none); a failure is shown.
    void openDB();
    QLineEdit *edit(Field f) const { return m_edits.value(f); }
    QPushButton *ulozit() const { return m_ulozit; }
    QPushButton *koniec() const { return m_koniec; }
    bool isEditing() const;
    // "Uložiť": the checks in order, then the write. True when the window closes.
    bool save();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    COrganizaciaRecord::Fields fields() const;
    void setFields(const COrganizaciaRecord::Fields &v);
    bool leaveField(Field f);
    bool saveChecked();

    TDMDefault &m_dm;
    std::optional<qint64> m_id;
    COrganizaciaRecord::Fields m_loaded;
    QHash<Field, QLineEdit *> m_edits;
    QPushButton *m_ulozit = nullptr;
    QPushButton *m_koniec = nullptr;
    bool m_closing = false;
};
