#pragma once

#include "SqlStatement.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class TDMDefault;

// "Zmazanie": the progress window of a code list's deletions. Shown modally, it runs them on the
// main thread (each deletion with its dependants in one transaction), counts the statements done,
// shows the first failure and closes itself.
class TZmazanie : public QDialog {
    Q_OBJECT
public:
    explicit TZmazanie(TDMDefault &dm, QWidget *parent = nullptr);

    // The deletions to run once the window is shown.
    void setSqlTextList(const QList<SqlScript> &txtList);
    const QList<SqlScript> &getSqlTextList() const { return m_list; }

    QLabel *celkomLabel() const { return m_celkom; }
    QLabel *pocetLabel() const { return m_pocet; }
    // The failure that ended the run (empty when every deletion ran).
    const QString &failure() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runDeletions();

    TDMDefault &m_dm;
    QList<SqlScript> m_list;
    QLabel *m_celkom;
    QLabel *m_pocet;
    QProgressBar *m_progress;
    QString m_failure;
    bool m_started = false;
};
