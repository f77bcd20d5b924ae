#pragma once

#include "CVypovedSession.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "Výpoveď": one contract with its termination notice. The caller locks the contract and its tenant,
// creates the window, calls setZmluvaID and openDB, shows it modally and releases the locks after.
// The notice row is locked by the window itself; when another user holds it the window says so and
// closes itself.
class TFVypoved : public QDialog {
    Q_OBJECT
public:
    explicit TFVypoved(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFVypoved() override;

    // The contract's ID; a text that is not an integer stands for no contract.
    void setZmluvaID(const QString &id) { m_zmluvaId = CVypovedSession::normalisedId(id); }
    void setZmluvaID(qint64 id) { m_zmluvaId = QString::number(id); }
    QString zmluvaID() const { return m_zmluvaId; }
    // Loads the contract and its notice (a new one when it has none); failures are shown.
    void openDB();

    // "Uložiť": the checks, then the save. True when the window closes.
    bool save();
    // "Vymazať": the position rule, the question, the delete.
    void deleteNotice();
    bool isEditing() const;
    // Whether the window has asked to close itself (the notice is held by another user).
    bool closesItself() const { return m_closeSelf; }

    CVypovedSession &session() { return m_session; }
    QLineEdit *cislo() const { return m_cislo; }
    QLineEdit *zmlOd() const { return m_zmlOd; }
    QLineEdit *zmlDo() const { return m_zmlDo; }
    QPlainTextEdit *dovod() const { return m_dovod; }
    QRadioButton *zrusenie() const { return m_zrusenie; }
    QRadioButton *ine() const { return m_ine; }
    QPushButton *ulozit() const { return m_ulozit; }
    QPushButton *vymazat() const { return m_vymazat; }
    QPushButton *koniec() const { return m_koniec; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool runChecks();
    bool checkDate();
    bool writeSave();
    void finish();

    TDMDefault &m_dm;
    CVypovedSession m_session;
    QString m_zmluvaId = QStringLiteral("-1");
    QString m_loadedDate;
    QString m_loadedDovod;
    bool m_loadedIne = true;
    bool m_closing = false;
    bool m_closeSelf = false;
    QLineEdit *m_cislo = nullptr;
    QLineEdit *m_zmlOd = nullptr;
    QLineEdit *m_zmlDo = nullptr;
    QPlainTextEdit *m_dovod = nullptr;
    QRadioButton *m_zrusenie = nullptr;
    QRadioButton *m_ine = nullptr;
    QPushButton *m_ulozit = nullptr;
    QPushButton *m_vymazat = nullptr;
    QPushButton *m_koniec = nullptr;
};
