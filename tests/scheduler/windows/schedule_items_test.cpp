/*
 * Checks what the scheduler can offer as the item of a task, read from the configuration database:
 * syncs nested under group and source, custom groups, and folder syncs. Each test fills the tables
 * with SQL, calls one query function and compares both the names and their order. The nested
 * result is first flattened to a list of paths, so a missing, extra or misplaced node shows up in
 * one comparison.
 */
#include <gtest/gtest.h>

#include "corvane/scheduler/schedule_items.h"
#include "tests/scheduler/scheduler_fixture.h"

namespace {

class ScheduleItemsTest : public SchedulerTest {
  protected:
    // The values text goes into the statement as it stands, so it must hold WriteBack, TypeS,
    // IsZiDuru and GroupNr in that order, with any text already quoted. A name containing an
    // apostrophe would have to be doubled by the caller.
    void addSpec(const QString& name, const QString& source, const QString& values) {
        execute(
            "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru, "
            "GroupNr) VALUES ('" +
            name + "', '" + source + "', " + values + ")");
    }
};

// "group/source/sync" for every node, a sync marked "*" when it is a web-product sync.
QStringList paths(const std::vector<SchedulableGroup>& groups) {
    // Parents come before their children, and a group or source without children still gives its
    // own entry.
    QStringList all;
    for (const SchedulableGroup& group : groups) {
        all.append(group.name);
        for (const SchedulableSource& source : group.sources) {
            all.append(group.name + u'/' + source.name);
            for (const SchedulableSync& sync : source.syncs) {
                all.append(group.name + u'/' + source.name + u'/' + sync.name +
                           (sync.webProduct ? QStringLiteral("*") : QString()));
            }
        }
    }
    return all;
}

TEST_F(ScheduleItemsTest, OnlySyncsThatRunUnattendedAreOfferedUnderTheirSourceAndGroup) {
    // The doubled apostrophe is SQL quoting: the stored name is Sede d'Alfa, which the lookup of
    // its sources must cope with. Vuoto has no sources, yet it is expected in the result.
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede d''Alfa'), ('Vuoto')");
    execute(
        "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede d''Alfa'), "
        "('Senza sync', 'Sede d''Alfa')");
    // The first value decides here: syncs with WriteBack 0, NULL or 2 are offered, those with 1 or
    // 3 are not. Prodotti also has IsZiDuru 1, which gives it the star in its path.
    addSpec("Articoli", "Negozio", "0, 0, 0, NULL");
    addSpec("Clienti", "Negozio", "NULL, 0, 0, NULL");
    addSpec("Prodotti", "Negozio", "2, 0, 1, NULL");
    addSpec("Scelta righe", "Negozio", "1, 0, 0, NULL");
    addSpec("Scelta righe 3", "Negozio", "3, 0, 0, NULL");
    // WriteBack 0 alone would let this one in; as a TypeS 1 sync with a group it stays out of the
    // tree.
    addSpec("Ordini web", "Negozio", "0, 1, 0, 'orders'");
    EXPECT_EQ(paths(SchedulableSyncs(db())),
              QStringList({"Sede d'Alfa", "Sede d'Alfa/Negozio", "Sede d'Alfa/Negozio/Articoli",
                           "Sede d'Alfa/Negozio/Clienti", "Sede d'Alfa/Negozio/Prodotti*",
                           "Sede d'Alfa/Senza sync", "Vuoto"}));
}

TEST_F(ScheduleItemsTest,
       CustomGroupsShowTheirMenuTextsNewestReadFirstAndOrdersOnlyWithoutWaiting) {
    struct Case {
        const char* what;
        const char* ordersWriteBack;
        QStringList captions;
    };
    // Only the WriteBack of the orders sync varies. With 2 all three groups appear, in the reverse
    // of the order a, c, o in which they are added; with 1 or NULL the orders group drops out and
    // the others keep their places.
    const Case cases[] = {
        {"orders write back at once", "2", {"Ordini", "Clienti", "Articoli"}},
        {"orders wait for the operator", "1", {"Clienti", "Articoli"}},
        {"orders without write-back", "NULL", {"Clienti", "Articoli"}},
    };
    for (const Case& c : cases) {
        // An orders row left from the first case, with WriteBack 2, could keep that group on offer
        // in the later ones.
        execute("DELETE FROM PRG_Specifiche");
        addSpec("a", "", "0, 1, 0, 'articles'");
        addSpec("c", "", "0, 1, 0, 'clients'");
        addSpec("o", "", QString::fromLatin1(c.ordersWriteBack) + ", 1, 0, 'orders'");
        QStringList captions;
        QStringList values;
        for (const CustomGroup& group : CustomGroups(db())) {
            captions.append(group.caption);
            values.append(group.groupNr);
        }
        EXPECT_EQ(captions, c.captions) << c.what;
        EXPECT_EQ(values.size(), captions.size());
        // The caption is the translated Clienti, while groupNr keeps the stored clients.
        EXPECT_TRUE(values.contains("clients")) << "the task stores the group's own value";
    }
}

TEST_F(ScheduleItemsTest, FolderSyncsShowInTheReverseOfTheirStoredOrder) {
    execute("INSERT INTO PRG_Cartelli (name, path) VALUES ('A', '/a'), ('B', '/b'), ('C', '/c')");
    EXPECT_EQ(SchedulableFolders(db()), QStringList({"C", "B", "A"}));
}

}  // namespace
