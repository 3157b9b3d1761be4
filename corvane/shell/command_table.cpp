/*
 * Keeps the commands by key, each with its caption and handler, and supplies the fixed lists that
 * describe the menus, the e-commerce groups and the editors. MainCommands fills a table through
 * add without giving handlers; enable then attaches one to a key that is already there, and find
 * looks an entry up. The other lists refer to commands by key text alone, which the compiler
 * cannot check, so a key that is renamed has to change in each list that holds it. The free
 * functions share no state: each call builds its result anew.
 */
#include "corvane/shell/command_table.h"

#include <stdexcept>

// Testing before appending keeps the keys unique, which is what lets enable and find stop at their
// first match. Keys are compared exactly, so two that differ only in case would be two commands.
void CommandTable::add(const QString& key, const QString& caption, std::function<void()> handler) {
    if (find(key) != nullptr) {
        throw std::logic_error("duplicate command key " + key.toStdString());
    }
    entries_.push_back({key, caption, std::move(handler)});
}

// Replaces whatever handler the entry holds, so the last call for a key wins. The key must have
// been added first.
void CommandTable::enable(const QString& key, std::function<void()> handler) {
    // The search is written out because find returns a const entry, whose handler could not be
    // assigned.
    for (CommandEntry& entry : entries_) {
        if (entry.key == key) {
            entry.handler = std::move(handler);
            return;
        }
    }
    // A misspelt key stops the caller here instead of leaving a command that silently does
    // nothing.
    throw std::logic_error("unknown command key " + key.toStdString());
}

// The result points into the table's own entries, so it must not outlive the table or be kept
// across an add, which may move them. It is null for an unknown key, the answer add relies on for
// a new one.
const CommandEntry* CommandTable::find(const QString& key) const {
    for (const CommandEntry& entry : entries_) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

CommandTable MainCommands() {
    CommandTable table;
    // A place in this list puts a command in no menu; MainMenuLayout does that. kEliminaG and the
    // kApri keys, for instance, stand in none of its menus. The uneven spellings, such as
    // kVizualizzaCartelli and kVissualizaSync, are repeated letter for letter in the other lists
    // and must stay the same in all of them.
    const std::pair<const char*, const char*> commands[] = {
        {"kNewGruppo", "Nuovo &Gruppo …"},
        {"kNewFonte", "Nuova connessione &fonte …"},
        {"kNewSpecifica", "Nuova &Sync Corvane…"},
        {"kNewZK", "Nuova Sync &ZK …"},
        {"kNewSync", "Nuova Syn&c …"},
        {"kNewCartella", "Nuova Sync &Cartella …"},
        {"kExecuteQuery", "Eseguisci &query"},
        {"kAggiorna", "&Aggiorna"},
        {"kVisualizza", "&Visualizza Oggetti"},
        {"kVisualizzaLog", "Visualizza &Log"},
        {"kVizualizzaCartelli", "Visualizza Cart&elle"},
        {"kVissualizaSync", "Visualizza Sync"},
        {"kEliminaRemota", "&Elimina la connessione remota"},
        {"kSvuotaLog", "S&vuota Log"},
        {"kChiudi", "C&hiudi"},
        {"kEliminaC", "Elimina la ca&rtella selezionata"},
        {"kEliminaS", "Elimina la sync &selezionata"},
        {"kEliminaF", "Elimina la fo&nte selezionata"},
        {"kEliminaG", "Elimina il &gruppo selezionato"},
        {"kVisualizzaSteps", "Visualizza gli step per creare una nuova sync"},
        {"kItalian", "Italiano"},
        {"kEnglish", "Inglese"},
        {"kEBusiness", "Nuova sync &E-Business …"},
        {"kOrders", "&Ordini"},
        {"kClients", "&Clienti"},
        {"kArticles", "&Articoli"},
        {"kPrices", "Pre&zzi"},
        {"kPayments", "&Pagamento"},
        {"kDiscounts", "&Sconti"},
        {"kScheduler", "&Schedulatore"},
        {"kCategories", "Cate&gorie"},
        {"kSalva", "S&alva Log"},
        {"kAgents", "A&genti"},
        {"kPromotions", "Pro&mozioni"},
        {"kSpareparts", "&Ricambi"},
        {"kWithTxt", "&Sincronizzazione tramite file testo"},
        {"kOther", "&Altri tabelle"},
        {"kIva", "&IVA"},
        {"kOpzioni", "&Opzioni"},
        {"kMail", "&Mail"},
        {"kImporta", "&Importa sync"},
        {"kFilter", "Aggiungi un filtro a un sync e-commerce"},
        {"kLogin", "&Login ..."},
        // The editors the configuration tree opens on a double-click, one per node tag.
        {"kApriGruppo", "Gruppo"},
        {"kApriFonte", "Fonte dati"},
        {"kApriSpecifica", "Sync"},
        {"kApriSpecificaE", "Sync E-Business"},
        {"kApriZK", "Sync ZK"},
        {"kApriZKTxt", "Sync ZK da file testo"},
    };
    for (const auto& [key, caption] : commands) {
        // The captions need fromUtf8 because some hold "…", which is three bytes in UTF-8 and
        // would become three wrong characters if read as Latin-1.
        table.add(QString::fromUtf8(key), QString::fromUtf8(caption));
    }
    return table;
}

// Each menu has its own key, a caption and its items in order. An item is a command key of
// MainCommands, except for "-" and for the pair "sub:kBussines" and "end", which encloses the
// e-commerce commands; a lookup of those in the table finds nothing. Menus with an empty list,
// such as kDirs and kZK, have no fixed items here.
std::vector<MenuLayout> MainMenuLayout() {
    const QString sep = QStringLiteral("-");
    return {
        {QStringLiteral("tProgetto"),
         QStringLiteral("&Progetto"),
         {QStringLiteral("kLogin"), QStringLiteral("kNewGruppo"), QStringLiteral("kNewFonte"), sep,
          QStringLiteral("kNewSpecifica"), QStringLiteral("kEBusiness"), QStringLiteral("kNewZK"),
          QStringLiteral("kNewSync"), QStringLiteral("kNewCartella"), sep,
          QStringLiteral("kEliminaS"), QStringLiteral("kEliminaC"), QStringLiteral("kEliminaF"),
          sep, QStringLiteral("kChiudi")}},
        {QStringLiteral("tVisualizza"),
         QStringLiteral("Visualizza"),
         {QStringLiteral("kVisualizzaLog"), QStringLiteral("kVisualizza"),
          QStringLiteral("kVizualizzaCartelli"), QStringLiteral("kVissualizaSync"), sep,
          QStringLiteral("kVisualizzaSteps"), QStringLiteral("kAggiorna"), sep,
          QStringLiteral("kItalian"), QStringLiteral("kEnglish")}},
        {QStringLiteral("tStrumenti"),
         QStringLiteral("S&trumenti"),
         {QStringLiteral("kSvuotaLog"), QStringLiteral("kSalva"), sep,
          QStringLiteral("kEliminaRemota"), QStringLiteral("kScheduler"),
          QStringLiteral("kImporta"), sep, QStringLiteral("kMail"), sep, QStringLiteral("kFilter"),
          sep, QStringLiteral("kExecuteQuery"), sep, QStringLiteral("kOpzioni")}},
        {QStringLiteral("kDirs"), QStringLiteral("Sincronizza &cartelle"), {}},
        {QStringLiteral("kGrSincronizza"), QStringLiteral("&Sincronizza specifiche"), {}},
        {QStringLiteral("kCustom"),
         QStringLiteral("Custom sync"),
         {QStringLiteral("sub:kBussines"), QStringLiteral("kArticles"), QStringLiteral("kClients"),
          QStringLiteral("kPrices"), QStringLiteral("kDiscounts"), QStringLiteral("kPayments"),
          QStringLiteral("kCategories"), QStringLiteral("kAgents"), QStringLiteral("kPromotions"),
          QStringLiteral("kSpareparts"), QStringLiteral("kIva"), QStringLiteral("kOrders"),
          QStringLiteral("kOther"), QStringLiteral("end"), QStringLiteral("kWithTxt")}},
        {QStringLiteral("kZK"), QStringLiteral("Sync &ZK"), {}},
        {QStringLiteral("kNSync"), QStringLiteral("Sync"), {}},
    };
}

// Pairs the group names that the usage text gives for type /g with the command of each: "iva"
// leads to kIva. kOther has no pair, so a search for "other" has to allow for no result.
std::vector<std::pair<QString, QString>> ECommerceGroupKeys() {
    return {{QStringLiteral("articles"), QStringLiteral("kArticles")},
            {QStringLiteral("orders"), QStringLiteral("kOrders")},
            {QStringLiteral("payments"), QStringLiteral("kPayments")},
            {QStringLiteral("clients"), QStringLiteral("kClients")},
            {QStringLiteral("prices"), QStringLiteral("kPrices")},
            {QStringLiteral("discounts"), QStringLiteral("kDiscounts")},
            {QStringLiteral("categories"), QStringLiteral("kCategories")},
            {QStringLiteral("agents"), QStringLiteral("kAgents")},
            {QStringLiteral("promotions"), QStringLiteral("kPromotions")},
            {QStringLiteral("spareparts"), QStringLiteral("kSpareparts")},
            {QStringLiteral("iva"), QStringLiteral("kIva")}};
}

// Gives the command that opens the editor for a tree node's tag.
QString EditorCommandOf(const QString& tag) {
    const std::pair<const char*, const char*> editors[] = {
        {"Grp", "kApriGruppo"},      {"Fnt", "kApriFonte"}, {"Spe", "kApriSpecifica"},
        {"SpeE", "kApriSpecificaE"}, {"ZK", "kApriZK"},     {"ZKTxt", "kApriZKTxt"},
    };
    for (const auto& [nodeTag, key] : editors) {
        // The whole tag is compared, case included, so "SpeE" is not taken for "Spe" whatever the
        // order of the pairs.
        if (tag == QLatin1String(nodeTag)) {
            return QString::fromUtf8(key);
        }
    }
    // A tag without an editor gives an empty key, which the caller must test for:
    // CommandTable::enable would throw on it.
    return {};
}

// Mixes two kinds of key: the last four, from kDirs to kZK, are menus of MainMenuLayout and the
// rest are commands. The menu keys are not in MainCommands, so find returns null for them.
QStringList LoginCommandKeys() {
    return {QStringLiteral("kNewSpecifica"),
            QStringLiteral("kNewZK"),
            QStringLiteral("kNewSync"),
            QStringLiteral("kNewCartella"),
            QStringLiteral("kEliminaS"),
            QStringLiteral("kEliminaC"),
            QStringLiteral("kEliminaF"),
            QStringLiteral("kVisualizza"),
            QStringLiteral("kVizualizzaCartelli"),
            QStringLiteral("kVissualizaSync"),
            QStringLiteral("kDirs"),
            QStringLiteral("kGrSincronizza"),
            QStringLiteral("kCustom"),
            QStringLiteral("kZK")};
}

// All three are also in ECommerceGroupKeys, so a group name can be checked against this list
// through its command: "agents" gives kAgents, which is here, while "orders" gives kOrders, which
// is not.
QStringList TextFileModuleKeys() {
    return {QStringLiteral("kAgents"), QStringLiteral("kPromotions"),
            QStringLiteral("kSpareparts")};
}
