#pragma once

#include "CFormulare.h"

#include <QDialog>
#include <QSqlDatabase>

class QListWidget;
class QTextEdit;

// The template chooser: the templates of one group, with a read-only view of the chosen one's text;
// "Vybrať" (or a double click) gives the template's name.
class TForm_OpenDialogTbFormular : public QDialog {
    Q_OBJECT
public:
    explicit TForm_OpenDialogTbFormular(const QSqlDatabase &db, QWidget *parent = nullptr);
    void setGroup(int group) { m_group = group; }
    // The name chosen in the last showing, empty when closed without a choice.
    QString getselectedFormular() const { return m_selected; }

    QListWidget *list() const { return m_list; }
    QTextEdit *view() const { return m_view; }
    void vybrat();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCurrent();

    QSqlDatabase m_db;
    int m_group = 0;
    QList<CFormulare::Formular> m_rows;
    QString m_selected;
    QListWidget *m_list;
    QTextEdit *m_view;
};
