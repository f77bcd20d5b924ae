/*
 * Pins the fixed texts that getText returns by number, and which numbers have none.
 */
#include "CUsersConsolWindowText.h"

#include <gtest/gtest.h>

TEST(CUsersConsolWindowText, FixedTexts)
{
    // Gaps in the numbering and numbers outside it give an empty text.
    for (int n : {0, 8, 9, 15, 16, 23, -1})
        EXPECT_EQ(CUsersConsolWindowText::getText(n), QString()) << n;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22})
        EXPECT_FALSE(CUsersConsolWindowText::getText(n).isEmpty()) << n;
    EXPECT_EQ(CUsersConsolWindowText::getText(1), QStringLiteral("Ukončiť program?"));
    EXPECT_EQ(CUsersConsolWindowText::getText(5), QStringLiteral("Skutočne vymazať záznam?"));
    // The line break is a lone carriage return. A blank follows it here and in text 14, but not in
    // texts 6 and 7, so the strings cannot share one ending.
    EXPECT_TRUE(CUsersConsolWindowText::getText(3).endsWith(QStringLiteral("cintorínu!\r Skutočne vymazať záznam?")));
    EXPECT_TRUE(CUsersConsolWindowText::getText(14).endsWith(QStringLiteral("typy hrobov!\r Skutočne vymazať záznam?")));
    EXPECT_EQ(CUsersConsolWindowText::getText(6),
              QStringLiteral("Pred vymazaním záznamu je doporučené previesť archiváciu !!\rSkutočne vymazať záznam?"));
    EXPECT_TRUE(CUsersConsolWindowText::getText(7).contains(QStringLiteral("!!\rSkutočne")));
    EXPECT_EQ(CUsersConsolWindowText::getText(10), QStringLiteral("Skutočne zmeniť údaje"));
}
