#pragma once

#include "CGravePlaceSession.h"

#include <QDialog>
#include <QTimer>

class CGravePlaceForm;
class QPushButton;
class TDMDefault;

// The window "Hrobové miestá" of one grave place: its field checks, note, picture, the deceased
// buried in it, saving and the close question. Subclasses give the session (the database or the
// contract being edited) and open the matching deceased window.
class CGravePlaceWindow : public QDialog {
    Q_OBJECT
public:
    // The window sees every key first; kept for the callers' order of calls.
    void setFormKeyPreview() {}

    CGravePlaceForm *form() const { return m_form; }
    QPushButton *ulozitButton() const { return m_ulozit; }
    QPushButton *koniecButton() const { return m_koniec; }

    // "Uložiť": the check before saving, the save, and the window closes.
    void save();
    // "Koniec" and the close box: the close question when something changed.
    void requestClose();
    // The deceased of the place (double click or Enter in the number of buried).
    void askDeceased();
    // Loads a chosen picture file (JPG or BMP by its extension; anything else loads nothing).
    void loadPicture(const QString &path);

protected:
    CGravePlaceWindow(TDMDefault &dm, QWidget *parent);

    void setSession(CGravePlaceSession *session) { m_session = session; }
    CGravePlaceSession &session() const { return *m_session; }
    // Shows the loaded place; editable controls follow enabled.
    void showLoaded(bool enabled);
    // Opens the deceased window for n pages; true when it wrote something.
    virtual bool openDeceased(int n) = 0;
    // After the deceased window: the number of buried follows the count (also downwards).
    virtual bool countFollowsDownwards() const = 0;
    virtual void saved() {}
    virtual void answeredNo() {}
    virtual void answeredAbort() {}
    // Esc on this window may close it (from the buttons); otherwise it only moves the focus.
    virtual bool escapeMayClose() const = 0;
    void closeWhenShown() { m_selfClose = true; }

    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    TDMDefault &m_dm;
    QPushButton *m_help;
    QPushButton *m_ulozit;
    QPushButton *m_koniec;

private:
    void wireChecks();
    bool checkSkipped(QWidget *field) const;
    void show(const CFieldCheck &check, QWidget *field);
    bool checkAndSave();
    void finish();
    void editNote();
    void browsePicture();
    void clearPicture();

    CGravePlaceSession *m_session = nullptr;
    CGravePlaceForm *m_form;
    QTimer m_timer;
    bool m_selfClose = false;
    bool m_finished = false;
    bool m_returning = false;
};
