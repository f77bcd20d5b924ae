#pragma once

#include "CDeceasedPages.h"

#include <QDialog>
#include <QTimer>

class CDeceasedPageForm;
class QLabel;
class QPushButton;
class QScrollBar;
class TDMDefault;

// The window "Zosnulý": the pages of a grave place's deceased with their paging, field checks, close
// question and register fill. Subclasses give the pages (in the database or in a contract) and what
// deleting a page and closing do.
class CDeceasedWindow : public QDialog {
    Q_OBJECT
public:
    // The window sees every key first (Esc rules, key filters); kept for the callers' order of calls.
    void setFormKeyPreview() {}
    // The grave place (an ID that is no number names none) and the number of pages asked for.
    void setHroboveMiestoID(const QString &id, int pocetPoch);

    CDeceasedPageForm *form() const { return m_form; }
    QPushButton *ulozitButton() const { return m_ulozit; }
    QPushButton *koniecButton() const { return m_koniec; }
    QPushButton *vymazatButton() const { return m_vymazat; }
    QPushButton *udajeButton() const { return m_udaje; }
    QScrollBar *scrollBar() const { return m_bar; }
    QLabel *pageLabel() const { return m_label; }

    // "Ďalej" or "Uložiť" as the button shows it now.
    void next();
    // The close flow of "Koniec", Esc and the close box.
    void requestClose();
    void fillFromRegister();
    void deleteWithQuestion();

protected:
    CDeceasedWindow(TDMDefault &dm, const QString &checkTrail, QWidget *parent);

    virtual CDeceasedPages &pages() = 0;
    // Deletes the page shown (after the user agreed).
    virtual void deletePage() = 0;
    // The clean-up of a real close.
    virtual void cleanUp() = 0;
    // The close question was answered No (after the changes were dropped) or Cancel.
    virtual void answeredNo() {}
    virtual void answeredCancel() {}

    // Shows the loaded pages from the first one.
    void afterOpen();
    // A refused lock: the window closes as soon as it is shown.
    void closeWhenShown() { m_selfClose = true; }
    void showFailure(const CFieldCheck &check, const QString &column);

    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    TDMDefault &m_dm;
    qint64 m_placeId = -1;
    int m_pocetPoch = 0;

private:
    void showPage(int page);
    void updateButton();
    void finish();
    void wireChecks();
    bool checkSkipped(QWidget *field) const;
    bool confirmCurrent();
    void returnTo(QWidget *field);

    QString m_checkTrail;
    CDeceasedPageForm *m_form;
    QScrollBar *m_bar;
    QLabel *m_label;
    QPushButton *m_udaje;
    QPushButton *m_help;
    QPushButton *m_koniec;
    QPushButton *m_ulozit;
    QPushButton *m_vymazat;
    QTimer m_timer;
    bool m_selfClose = false;
    bool m_finished = false;
    bool m_moving = false;
    bool m_returning = false;
};
