#pragma once

#include "CFormulare.h"
#include "CReportTemplate.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <optional>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

// The letter template editor ("Editácia"): opens a template of a group through the chooser, edits its
// text and formatting, inserts tags through the tag picker, marks the group's default, saves the
// template (as rich text) or a copy as an RTF file. Switching to another template or closing with
// unsaved changes asks first.
class TFEditFormular : public QDialog {
    Q_OBJECT
public:
    explicit TFEditFormular(const QSqlDatabase &db, QWidget *parent = nullptr);

    // The editor always starts with no template open.
    void openFormular(const QString &formularMeno) { Q_UNUSED(formularMeno); }
    static void edit(const QSqlDatabase &db, QWidget *parent);

    // "Zmluvy" ... "Dodatok": the chooser for the group, then the chosen template. Returns whether one
    // was opened.
    bool otvoritZostavu(int group);
    // Opens a template by name (the chooser's answer); asks about unsaved changes first.
    bool otvor(int group, const QString &meno);
    void ulozFormular();
    void ulozitAko(QString fileName = {});
    void setPredvoleny(bool on);
    // Case-sensitive search from a position; selects the hit.
    bool hladajText(const QString &text, int from);
    void hladat(bool next);
    void vybratTag();

    QTextEdit *editor() const { return m_edit; }
    QCheckBox *predvolenyBox() const { return CheckBox_Predvoleny; }
    QLineEdit *searchEdit() const { return m_findEdit; }
    QWidget *searchPanel() const { return m_findPanel; }
    const std::optional<CFormulare::Formular> &current() const { return m_current; }

    // Where the chooser and the tag picker are asked (by default their windows); tests answer here.
    std::function<QString(int group)> chooseTemplate;
    std::function<QString()> chooseTags;
    // Where the question about unsaved changes is asked: Yes, No or Abort.
    std::function<int()> askSave;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool confirmLeave();
    void refreshTools();
    void setAlignment(Qt::Alignment a);
    void applySize(const QString &text);
    void chooseFont();

    QSqlDatabase m_db;
    int m_group = 0;
    std::optional<CFormulare::Formular> m_current;
    // The page the open template's letters print on, which its RTF is given when saved; its font is the
    // editor's for the text without one of its own, as the letters print it.
    std::optional<CReportTemplate::RichPage> m_strana;
    int m_hladatFrom = 0;
    QTextEdit *m_edit;
    QComboBox *m_size;
    QToolButton *m_bold, *m_italic, *m_underline, *m_undo, *m_redo;
    QList<QToolButton *> m_align;
    QCheckBox *CheckBox_Predvoleny;
    QAction *m_save, *m_saveAs, *m_find;
    QWidget *m_findPanel;
    QLineEdit *m_findEdit;
    QPushButton *m_findButton;
};
