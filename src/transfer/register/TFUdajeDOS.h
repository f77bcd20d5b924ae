#pragma once

#include <QDialog>
#include <QStringList>

class QSqlQueryModel;
class QTableView;
class QTabWidget;
class TDMDefault;

// "Údaje (obyvatelia)": the residents and the deceased imported from the residents' register, and the
// command "Aktualizácia" that imports them again from the register the settings name (the Windows
// register's database when BasedConfig.ini names its ads.ini, else the DOS register's files).
class TFUdajeDOS : public QDialog {
    Q_OBJECT
public:
    explicit TFUdajeDOS(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFUdajeDOS() override;

    // The command "Aktualizácia".
    void aktualizacia1Click();
    // Re-reads both grids (the deceased grid ordered by its kept column).
    void reload();
    // Orders a grid by one of its columns (index in the grid's column list).
    void sortZomrely(int column);
    void sortObyvatelia(int column);

    QTabWidget *PageControl = nullptr;
    QTableView *DBGrid_Zomrely = nullptr;
    QTableView *DBGrid_Obyvatelia = nullptr;
    QSqlQueryModel *adsqZomrely = nullptr;
    QSqlQueryModel *adsqObyvatelia = nullptr;

private:
    void aktualizaciaZPelmo();
    void aktualizacia();
    void setTitles();

    TDMDefault &m_dm;
    QString m_zomrelyOrder;
    QString m_obyvateliaOrder;
    bool m_vymazatTabulky = false;
};
