#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class CThreadWorkingUpdate;

// Vestrel's window: shows the connection, the steps and the organisations of the run, which its
// worker does on its own thread; it has nothing for the user to operate and ends with the run.
class TFUpdateServer : public QWidget {
    Q_OBJECT
public:
    explicit TFUpdateServer(QString programFolder, QWidget *parent = nullptr);
    ~TFUpdateServer() override;

    // Starts the worker; finished() follows when it has ended and its failures have been shown.
    void start();
    // The captions of the steps tick their boxes.
    void ShowPanelCaption(const QString &caption);

signals:
    void finished(bool success);

protected:
    // Refused while the run goes on: the tool ends with the run and its result.
    void closeEvent(QCloseEvent *event) override;

private:
    void setConnectionPanel(bool connected, const QString &path);
    void checkEntry(const QString &name);
    void runEnded();

    QString m_programFolder;
    QLabel *Panel_DBPripojen;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox3;
    QCheckBox *CheckBox4;
    QListWidget *CheckListBox_DB;
    QLabel *Label_Information;
    CThreadWorkingUpdate *m_worker = nullptr;
    bool m_ended = false;
};
