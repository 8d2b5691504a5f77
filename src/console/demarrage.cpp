// Démarrage du programme : les options de la ligne de commande, puis l'exécution qu'elles
// demandent (les signaux, es/signaux.cpp, posés selon elle).
#include "console/demarrage.hpp"
#include "client/borne.hpp"
#include "console/commandes.hpp"
#include "console/comptoir.hpp"
#include "console/journal.hpp"
#include "console/programme.hpp"
#include "es/saisie.hpp"
#include "es/signaux.hpp"
#include "store/codes.hpp"
#include "store/store.hpp"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#ifndef MAGASIN_VERSION
// Fallback for a build that does not define the version on its command line; afficherVersion is
// the only reader here.
#define MAGASIN_VERSION "inconnue"
#endif

namespace {

void afficherAide()
{
    // The whole help is one printf format, so a literal percent sign must be doubled ("10 %%").
    // The single %d takes INACTIVITE_PAR_DEFAUT; any new conversion needs its argument added in
    // the same order.
    std::printf("Utilisation : magasin [OPTION]...\n"
                "Gestion en console d'un magasin dont les clients emportent leur commande\n"
                "dans leur véhicule. Sans option, magasin demande l'interface voulue\n"
                "(responsable ou client), puis travaille sur donnee/articles.txt et\n"
                "donnee/client.txt du dossier courant.\n"
                "\n"
                "      --client           ouvre tout de suite l'interface client, pour un\n"
                "                           client : le menu du responsable n'y est pas\n"
                "                           accessible\n"
                "      --responsable      ouvre tout de suite l'interface responsable\n"
                "      --borne            ouvre l'interface client en borne : un client après\n"
                "                           l'autre, sans pouvoir la quitter au clavier\n"
                "      --inactivite=N     avec --borne, ferme une séance restée N secondes\n"
                "                           sans saisie (%d par défaut, 0 : jamais)\n"
                "      --cagnotte=RÈGLE   la règle de la cagnotte du client : « ajout » (par\n"
                "                           défaut) crédite 10 %% de chaque ligne ajoutée au\n"
                "                           panier, même retirée ensuite ; « paiement »\n"
                "                           crédite 10 %% de ce qui est payé en caisse,\n"
                "                           déduction retirée, et refuse les quantités\n"
                "                           inférieures à 1 (les bornes)\n"
                "      --commandes        liste les commandes du jour pour le comptoir, puis\n"
                "                           leurs totaux\n"
                "      --comptoir         ouvre l'interface du comptoir : les commandes à\n"
                "                           servir, prêtes, encaissées et remises, ou\n"
                "                           annulées, et les totaux du jour\n"
                "      --jour=AAAA-MM-JJ  avec --commandes, les commandes de ce jour-là ; avec\n"
                "                           --cloturer, le jour à clore\n"
                "      --suivre           avec --commandes, attend ensuite chaque nouvelle\n"
                "                           commande et chaque étape au comptoir, et les\n"
                "                           affiche (Ctrl-C pour arrêter)\n"
                "      --pretes           avec --commandes --suivre, l'écran des clients :\n"
                "                           les numéros des commandes prêtes, en grand\n"
                "      --cloturer         clôt le jour (aujourd'hui par défaut), et son mois\n"
                "                           et son année quand il les finit ; affiche chaque\n"
                "                           clôture et son empreinte, à garder\n"
                "      --verifier [FICHIER]\n"
                "                         vérifie la chaîne du journal des commandes (ou\n"
                "                           d'une archive) : empreintes, numéros, clôtures\n"
                "      --empreinte=HEX    avec --verifier, la chaîne doit passer par HEX\n"
                "      --archiver         copie l'année close (--annee) dans\n"
                "                           archives/commandes-AAAA.txt\n"
                "      --annee=AAAA       avec --archiver, l'année à archiver\n"
                "      --code=NUMERO      donne au client NUMERO un nouveau code de six\n"
                "                           chiffres, affiché une fois, qui lui permet de\n"
                "                           dépenser sa cagnotte à une borne\n"
                "      --reprendre        accepte la perte d'un journal qui ne suit plus sa\n"
                "                           tête (commandes.tete) : la numérotation continue\n"
                "  -C, --dossier=DOSSIER  travaille dans DOSSIER comme si magasin y avait été\n"
                "                           lancé\n"
                "  -h, --help             affiche cette aide et quitte\n"
                "  -V, --version          affiche la version et quitte\n"
                "\n"
                "Les nombres se tapent avec un point ou une virgule : 3.5 et 3,5 valent trois\n"
                "et demi. Au premier lancement sur un dossier donnee/ vide, les deux lignes\n"
                "« fopen: No such file or directory » s'affichent : c'est normal, les fichiers\n"
                "sont créés à la première sauvegarde.\n"
                "\n"
                "Ctrl-D termine la séance comme le choix 9 et enregistre ; Ctrl-C l'interrompt\n"
                "sans rien enregistrer (le bureau a déjà tout enregistré) ; une borne l'ignore.\n"
                "\n"
                "État de sortie :\n"
                "  0  tout s'est bien passé ;\n"
                "  1  une sauvegarde a échoué, l'écriture à l'écran a échoué, ou le journal\n"
                "     des commandes ne se vérifie pas (ou ne suit pas sa tête) ;\n"
                "  2  la ligne de commande est incorrecte.\n"
                "\n"
                "Voir magasin(1) (man magasin) pour le détail.\n",
                INACTIVITE_PAR_DEFAUT);
}

void afficherVersion()
{
    std::printf("magasin %s\n"
                "Copyright (c) 2026 les auteurs de magasin.\n"
                "Licence MIT : <https://opensource.org/licenses/MIT>.\n"
                "Ce programme est fourni « tel quel », sans aucune garantie.\n",
                MAGASIN_VERSION);
}

// What one run does. Seance is the default when no action option is given; Aide and Version are
// set directly by lireArguments, the others through agir. A new action needs its own branch in
// demarrer or its own case in tenirLeJournal, otherwise it falls into that switch's default and
// runs the recovery of the journal.
enum class Action {
    Seance,
    Aide,
    Version,
    Commandes,
    Verifier,
    Cloturer,
    Archiver,
    Reprendre,
    Comptoir,
    Code,
};

// Ce que demande la ligne de commande.
struct Demande {
    Action action = Action::Seance;
    // INTERFACE_A_DEMANDER doubles as "nothing chosen yet", which is how choisir tells a first
    // choice from a contradiction.
    int interface = INTERFACE_A_DEMANDER;
    bool borne = false;
    int inactivite = INACTIVITE_PAR_DEFAUT;
    // Kept apart from the value, since a user may type the default number of seconds:
    // verifierDemande must still see that the option was given without --borne.
    bool inactiviteDonnee = false;
    std::array<char, TAILLE_JOUR> jour{}; // AAAA-MM-JJ ; vide : aujourd'hui
    bool suivre = false;
    bool pretes = false; // avec --commandes --suivre : l'écran des clients
    RegleCagnotte cagnotte = RegleCagnotte::Ajout;
    bool cagnotteDonnee = false;
    // Points into argv, without a copy, as empreinte does. Null means that no file was named, and
    // the messages then use the shop's own journal path.
    const char* fichier = nullptr;   // après --verifier
    const char* empreinte = nullptr; // avec --verifier
    // Four digits and the terminator. An empty text means that --annee was not given.
    std::array<char, 5> annee{};     // avec --archiver
    int client = 0;                  // avec --code
    bool actionDonnee = false;
};

// Reports a usage error and returns STATUT_USAGE, so that a caller can write "return
// refuser(...)". The format attribute lets the compiler check the arguments against the format, as
// for printf.
[[gnu::format(printf, 1, 2)]] int refuser(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::fputs("magasin : ", stderr);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputs("\nSaisissez « magasin --help » pour plus d'informations.\n", stderr);
    return STATUT_USAGE;
}

// Records the interface and refuses a second, different one. Repeating the same one is accepted,
// so --client with --borne passes: both ask for INTERFACE_CLIENT. The message relies on
// demande.borne being set before the call.
int choisir(Demande& demande, int interface)
{
    if (demande.interface != INTERFACE_A_DEMANDER && demande.interface != interface) {
        return refuser(demande.borne ? "--borne et --responsable s'excluent"
                                     : "--client et --responsable s'excluent");
    }
    demande.interface = interface;
    return STATUT_REUSSI;
}

// Changes directory at once, during the reading of the arguments, so each later relative path,
// including that of a second -C, starts from the new directory. The unused parameter is there
// because the function must fit the lire pointer of OptionAValeur.
int allerDans(const char* dossier, Demande& /*demande*/)
{
    if (chdir(dossier) == 0) {
        return STATUT_REUSSI;
    }
    // errno still comes from chdir here; a call placed between the two could change it. A missing
    // directory gets its own wording, other causes get the system's reason.
    if (errno == ENOENT) {
        std::fprintf(stderr, "magasin : dossier « %s » introuvable\n", dossier);
    } else {
        std::fprintf(stderr, "magasin : dossier « %s » inaccessible : %s\n", dossier,
                     raisonSysteme(errno));
    }
    return STATUT_USAGE;
}

bool commencePar(const char* texte, const char* debut)
{
    return std::strncmp(texte, debut, std::strlen(debut)) == 0;
}

bool egal(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Un nombre de secondes d'inactivité : des chiffres seuls, de 0 à INACTIVITE_MAX.
int lireInactivite(const char* texte, Demande& demande)
{
    long long valeur = 0;
    const char* c = texte;
    // The bound inside the loop stops the reading as soon as the value passes INACTIVITE_MAX, so a
    // very long run of digits cannot overflow valeur. "45" gives 4, then 45.
    while (*c >= '0' && *c <= '9' && valeur <= INACTIVITE_MAX) {
        valeur = valeur * 10 + (*c - '0');
        ++c;
    }
    // Three refusals in one: no digit at all (empty text), something left after the digits
    // ("30s"), or a value above the maximum, for which the loop may have stopped early.
    if (c == texte || *c != '\0' || valeur > INACTIVITE_MAX) {
        return refuser("durée d'inactivité invalide : « %s » (de 0 à %d secondes)", texte,
                       INACTIVITE_MAX);
    }
    demande.inactivite = static_cast<int>(valeur);
    demande.inactiviteDonnee = true;
    return STATUT_REUSSI;
}

int lireJour(const char* texte, Demande& demande)
{
    // The text is checked before it is copied; the later comparisons of days as plain strings
    // depend on this fixed form.
    if (!jourValide(texte)) {
        return refuser("date invalide : « %s » (format attendu : AAAA-MM-JJ, par exemple "
                       "2027-01-03)",
                       texte);
    }
    std::snprintf(demande.jour.data(), demande.jour.size(), "%s", texte);
    return STATUT_REUSSI;
}

int lireRegle(const char* texte, Demande& demande)
{
    if (egal(texte, "ajout")) {
        demande.cagnotte = RegleCagnotte::Ajout;
    } else if (egal(texte, "paiement")) {
        demande.cagnotte = RegleCagnotte::Paiement;
    } else {
        return refuser("règle de cagnotte inconnue : « %s » (ajout ou paiement)", texte);
    }
    // Set even for "ajout", the default: --cagnotte=ajout with --responsable is refused just like
    // --cagnotte=paiement.
    demande.cagnotteDonnee = true;
    return STATUT_REUSSI;
}

int lireEmpreinte(const char* texte, Demande& demande)
{
    // verifierLeJournal later reads LONGUEUR_EMPREINTE characters from this pointer without
    // checking the length again, so this test must come first.
    if (!empreinteValide(texte)) {
        return refuser("empreinte invalide : « %s » (64 chiffres hexadécimaux)", texte);
    }
    demande.empreinte = texte;
    return STATUT_REUSSI;
}

int lireAnnee(const char* texte, Demande& demande)
{
    // Borrows jourValide by building the first of January of that year: "2026" becomes
    // "2026-01-01". The %.4s keeps at most four characters, so the result fits the 11 bytes: 4,
    // then 6 for "-01-01", then the terminator.
    std::array<char, 11> jour{};
    std::snprintf(jour.data(), jour.size(), "%.4s-01-01", texte);
    // The length test is needed because of that truncation: "20267" would also give "2026-01-01"
    // and pass as a valid day.
    if (std::strlen(texte) != 4 || !jourValide(jour.data())) {
        return refuser("année invalide : « %s » (format attendu : AAAA)", texte);
    }
    std::snprintf(demande.annee.data(), demande.annee.size(), "%s", texte);
    return STATUT_REUSSI;
}

// Une action sur le journal : une seule par exécution.
int agir(Demande& demande, Action action)
{
    // The same action given twice is accepted, only a different one is refused. With --code=5
    // --code=7 the second number simply replaces the first.
    if (demande.actionDonnee && demande.action != action) {
        return refuser("--commandes, --comptoir, --code, --verifier, --cloturer, --archiver et "
                       "--reprendre s'excluent");
    }
    demande.action = action;
    demande.actionDonnee = true;
    return STATUT_REUSSI;
}

// --code NUMERO : un numéro de client, des chiffres seuls.
int lireClientDuCode(const char* texte, Demande& demande)
{
    long long valeur = 0;
    const char* c = texte;
    // Same guard as in lireInactivite: at most one digit is added after a value still within the
    // 32-bit range, so the long long stays far from its own limit.
    while (*c >= '0' && *c <= '9' && valeur <= 2147483647) {
        valeur = valeur * 10 + (*c - '0');
        ++c;
    }
    // Zero is refused along with empty text, trailing characters and values above 2147483647, so
    // the conversion to int below keeps the value.
    if (c == texte || *c != '\0' || valeur < 1 || valeur > 2147483647) {
        return refuser("numéro de client invalide : « %s »", texte);
    }
    demande.client = static_cast<int>(valeur);
    // --code is both an option with a value and an action: the number is stored, then agir checks
    // that no other action was asked for.
    return agir(demande, Action::Code);
}

// Une option qui prend une valeur : « nom valeur », « nom=valeur », et pour la forme courte
// « court valeur » ou « courtvaleur » ; attendu dit ce qui manque quand la valeur manque.
struct OptionAValeur {
    const char* nom;
    const char* court; // nullptr : pas de forme courte
    const char* attendu;
    // Returns a status, STATUT_REUSSI or STATUT_USAGE, after reporting any error itself. It must
    // not return a negative value: lireOptionAValeur keeps -1 for "not one of these options".
    int (*lire)(const char* valeur, Demande& demande);
};

// The count must follow the number of entries: if it were larger, the extra entries would have a
// null nom, which lireOptionAValeur passes to strlen.
constexpr std::array<OptionAValeur, 7> OPTIONS_A_VALEUR = {{
    {"--code", nullptr, "un numéro de client", lireClientDuCode},
    {"--inactivite", nullptr, "un nombre de secondes", lireInactivite},
    {"--jour", nullptr, "un jour AAAA-MM-JJ", lireJour},
    {"--empreinte", nullptr, "une empreinte (64 chiffres hexadécimaux)", lireEmpreinte},
    {"--annee", nullptr, "une année AAAA", lireAnnee},
    {"--cagnotte", nullptr, "une règle (ajout ou paiement)", lireRegle},
    {"--dossier", "-C", "un nom de dossier", allerDans},
}};

// Lit argv[i] s'il est l'une des options à valeur (i passe alors la valeur prise à part) ;
// rend son statut, ou -1 si argv[i] n'en est pas une.
int lireOptionAValeur(int argc, char** argv, int& i, Demande& demande)
{
    const char* a = argv[i];
    for (const OptionAValeur& o : OPTIONS_A_VALEUR) {
        std::size_t n = std::strlen(o.nom);
        // Value in the next argument. It is taken whatever it looks like, so in "--jour --suivre"
        // the text "--suivre" goes to lireJour as the day. Since i is a reference, ++i also makes
        // the caller's loop skip the value.
        if (egal(a, o.nom) || (o.court != nullptr && egal(a, o.court))) {
            return i + 1 < argc ? o.lire(argv[++i], demande)
                                : refuser("l'option %s demande %s", a, o.attendu);
        }
        // Value after an equals sign. For "--jour=2027-01-03", n is 6, a[6] is '=' and the value
        // starts at a + 7. Testing a[n] keeps a longer name that merely begins the same way from
        // matching; "--jour=" hands over an empty text.
        if (std::strncmp(a, o.nom, n) == 0 && a[n] == '=') {
            return o.lire(a + n + 1, demande);
        }
        // Short form with its value attached: "-Cdonnee" gives "donnee". A bare "-C" was handled
        // above, so at least one character follows here.
        if (o.court != nullptr && commencePar(a, o.court)) {
            return o.lire(a + std::strlen(o.court), demande);
        }
    }
    return -1;
}

// Lit les arguments dans l'ordre ; -C s'applique aussitôt, comme pour make. Rend
// STATUT_REUSSI, ou STATUT_USAGE après avoir dit ce qui ne va pas.
int lireArguments(int argc, char** argv, Demande& demande)
{
    int statut = STATUT_REUSSI;
    for (int i = 1; i < argc && statut == STATUT_REUSSI; ++i) {
        const char* a = argv[i];
        // Help and version end the reading at once and replace any action already chosen. Order
        // counts: "--help --inconnu" shows the help, while "--inconnu --help" is refused before
        // --help is reached.
        if (egal(a, "-h") || egal(a, "--help")) {
            demande.action = Action::Aide;
            return STATUT_REUSSI;
        }
        if (egal(a, "-V") || egal(a, "--version")) {
            demande.action = Action::Version;
            return STATUT_REUSSI;
        }
        // Tried before the plain options; a result of -1 lets the chain below look at the
        // argument, any other value is the final status for it. i may have moved forward by one.
        int lu = lireOptionAValeur(argc, argv, i, demande);
        if (lu >= 0) {
            statut = lu;
        } else if (egal(a, "--client")) {
            statut = choisir(demande, INTERFACE_CLIENT);
        } else if (egal(a, "--borne")) {
            // Set before choisir, which uses it to word the conflict: "--responsable --borne" is
            // then reported as --borne against --responsable.
            demande.borne = true;
            statut = choisir(demande, INTERFACE_CLIENT);
        } else if (egal(a, "--commandes")) {
            statut = agir(demande, Action::Commandes);
        } else if (egal(a, "--verifier")) {
            statut = agir(demande, Action::Verifier);
        } else if (egal(a, "--cloturer")) {
            statut = agir(demande, Action::Cloturer);
        } else if (egal(a, "--archiver")) {
            statut = agir(demande, Action::Archiver);
        } else if (egal(a, "--reprendre")) {
            statut = agir(demande, Action::Reprendre);
        } else if (egal(a, "--comptoir")) {
            statut = agir(demande, Action::Comptoir);
        } else if (egal(a, "--suivre")) {
            demande.suivre = true;
        } else if (egal(a, "--pretes")) {
            demande.pretes = true;
        } else if (egal(a, "--responsable")) {
            statut = choisir(demande, INTERFACE_RESPONSABLE);
        } else if (egal(a, "--")) {
            // A "--" at the very end is accepted and changes nothing; anything after it is
            // refused, even a file meant for --verifier.
            statut = i + 1 < argc ? refuser("argument inattendu : %s", argv[i + 1]) : statut;
            break;
        } else if (a[0] == '-' && a[1] != '\0') {
            // A lone "-" does not come here, since it has no second character; it is treated as an
            // ordinary argument by the branches below.
            statut = refuser("option inconnue : %s", a);
        } else if (demande.fichier == nullptr && demande.action == Action::Verifier) {
            // Only one file is accepted, and only once --verifier has been read: "fichier
            // --verifier" is refused as an unexpected argument. The path is opened after all the
            // arguments are read, so a -C placed after it still applies.
            demande.fichier = a; // le fichier de --verifier, qui le précède
        } else {
            statut = refuser("argument inattendu : %s", a);
        }
    }
    return statut;
}

// Après toutes les options : ce qui ne va qu'avec une autre.
int verifierDemande(const Demande& demande)
{
    // These checks wait until all the arguments are read because the options may come in either
    // order: "--suivre --commandes" is as good as the reverse.
    bool commandes = demande.action == Action::Commandes;
    // True for each action other than an ordinary session, so also for --comptoir and --code, not
    // just for work on the journal.
    bool journal = demande.action != Action::Seance;
    if (journal && demande.interface != INTERFACE_A_DEMANDER) {
        return refuser("--commandes, --comptoir, --code, --verifier, --cloturer, --archiver "
                       "et --reprendre ne se combinent pas avec --client, --responsable ni "
                       "--borne");
    }
    // With no interface given, --cagnotte is accepted: the user may still choose the client
    // interface when asked.
    if (demande.cagnotteDonnee && (journal || demande.interface == INTERFACE_RESPONSABLE)) {
        return refuser("l'option --cagnotte ne s'emploie qu'avec l'interface client (--client, "
                       "--borne, ou sans option)");
    }
    if (demande.jour[0] != '\0' && !commandes && demande.action != Action::Cloturer) {
        return refuser("l'option --jour ne sert qu'avec --commandes ou --cloturer");
    }
    if (!commandes && demande.suivre) {
        return refuser("l'option --suivre ne sert qu'avec --commandes");
    }
    // The screen of ready orders needs --suivre and the current day. listerLesCommandes counts on
    // this and calls afficherPretes without looking at either again.
    if (demande.pretes && (!commandes || !demande.suivre || demande.jour[0] != '\0')) {
        return refuser("l'option --pretes ne sert qu'avec --commandes --suivre, sans --jour");
    }
    if (demande.empreinte != nullptr && demande.action != Action::Verifier) {
        return refuser("l'option --empreinte ne sert qu'avec --verifier");
    }
    // The inequality of the two conditions catches both mistakes: a year without --archiver, and
    // --archiver without a year. The message is then picked by whether a year was given.
    if ((demande.annee[0] != '\0') != (demande.action == Action::Archiver)) {
        return refuser(demande.annee[0] != '\0' ? "l'option --annee ne sert qu'avec --archiver"
                                                : "--archiver demande l'année : --annee=AAAA");
    }
    if (demande.inactiviteDonnee && !demande.borne) {
        return refuser("l'option --inactivite ne sert qu'avec --borne");
    }
    return STATUT_REUSSI;
}

// --commandes : le jour d'aujourd'hui par défaut, le seul que --suivre puisse suivre (ce qui
// arrive au journal est d'aujourd'hui), et un donnee/ où lire.
int listerLesCommandes(Demande& demande)
{
    std::array<char, TAILLE_JOUR> jour{};
    // Today is read once, so that the default day and the comparison for --suivre agree even if
    // midnight passes in between.
    aujourdhui(jour.data(), static_cast<int>(jour.size()));
    if (demande.jour[0] == '\0') {
        demande.jour = jour;
    } else if (demande.suivre && std::strcmp(demande.jour.data(), jour.data()) != 0) {
        return refuser("--suivre ne suit que les commandes d'aujourd'hui (%s) : sans --jour",
                       jour.data());
    }
    // Looked for only now, after any -C has taken effect. A missing directory counts as a usage
    // error, not as a failed operation.
    if (dossierDonneesAbsent()) {
        std::fputs("magasin : pas de dossier donnee/ ici : pas de journal des commandes à lire "
                   "(voir -C DOSSIER).\n",
                   stderr);
        return STATUT_USAGE;
    }
    if (demande.pretes) {
        return statutApresSortie(afficherPretes());
    }
    return statutApresSortie(listerCommandes(demande.jour.data(), demande.suivre));
}

// --code : un nouveau code pour le client, dit une fois, et seul son hachage gardé.
int donnerLeCode(int client)
{
    if (dossierDonneesAbsent()) {
        std::fputs("magasin : pas de dossier donnee/ ici : pas de registre (voir -C DOSSIER).\n",
                   stderr);
        return STATUT_USAGE;
    }
    Code code{};
    // Filled by donnerCode and used for the two outcomes that carry a system reason, so the
    // messages do not depend on errno surviving until here.
    int erreur = 0;
    // Success returns from inside the switch; each failure prints its own message and breaks to
    // the common STATUT_ECHEC. A new outcome without a case would end there with no message.
    switch (donnerCode(client, code, erreur)) {
    case CodeDonne::Donne:
        std::printf("Code du client %d : %s\nÀ remettre au client : il ne sera plus affiché.\n",
                    client, code.data());
        return STATUT_REUSSI;
    case CodeDonne::ClientAbsent:
        std::fprintf(stderr, "magasin : le client %d n'est pas au registre : pas de code.\n",
                     client);
        break;
    case CodeDonne::RegistreIlisible:
        std::fprintf(stderr, "magasin : %s : %s : pas de code.\n", CHEMIN_CLIENTS,
                     raisonSysteme(erreur));
        break;
    case CodeDonne::HasardRate:
        std::fprintf(stderr, "magasin : pas de hasard ou pas de libcrypt : pas de code.\n");
        break;
    case CodeDonne::NonEnregistre:
        std::fprintf(stderr, "magasin : %s : %s : pas de code.\n", CHEMIN_CODES,
                     raisonSysteme(erreur));
        break;
    }
    return STATUT_ECHEC;
}

// Les actions sur le journal : un donnee/ où le trouver (sauf pour vérifier un fichier
// donné), et pour --cloturer un jour qui n'est pas à venir.
int tenirLeJournal(Demande& demande)
{
    std::array<char, TAILLE_JOUR> jour{};
    aujourdhui(jour.data(), static_cast<int>(jour.size()));
    if (demande.action == Action::Cloturer && demande.jour[0] == '\0') {
        demande.jour = jour;
    }
    // Comparing the texts compares the dates, because the year comes first and each field has a
    // fixed width: "2027-01-03" is greater than "2026-12-31" from the fourth character on. Today
    // itself compares equal and is accepted.
    if (demande.action == Action::Cloturer && std::strcmp(demande.jour.data(), jour.data()) > 0) {
        return refuser("on ne clôt pas un jour à venir : le %s est après aujourd'hui (%s)",
                       demande.jour.data(), jour.data());
    }
    // A file given to --verifier can be checked from anywhere, so donnee/ is required only when no
    // file is named.
    if (demande.fichier == nullptr && dossierDonneesAbsent()) {
        std::fputs("magasin : pas de dossier donnee/ ici : pas de journal des commandes "
                   "(voir -C DOSSIER).\n",
                   stderr);
        return STATUT_USAGE;
    }
    switch (demande.action) {
    case Action::Verifier:
        return statutApresSortie(verifierLeJournal(demande.fichier, demande.empreinte));
    case Action::Cloturer:
        return statutApresSortie(cloturerLeJour(demande.jour.data()));
    case Action::Archiver:
        return statutApresSortie(archiverLAnnee(demande.annee.data()));
    // Only Reprendre is left at this point: demarrer has already dealt with the remaining actions.
    default:
        return statutApresSortie(reprendreLeJournal());
    }
}

} // namespace

int demarrer(int argc, char** argv)
{
    Demande demande;
    // The reason has already been printed by whichever function refused, so nothing is added here.
    if (lireArguments(argc, argv, demande) != STATUT_REUSSI) {
        return STATUT_USAGE;
    }
    // True for everything except help and version, despite its name. Those two skip
    // verifierDemande, so "--suivre --help" shows the help although --suivre alone is refused.
    bool seance = demande.action != Action::Aide && demande.action != Action::Version;
    if (seance && verifierDemande(demande) != STATUT_REUSSI) {
        return STATUT_USAGE;
    }
    if (demande.action == Action::Aide) {
        afficherAide();
        return statutApresSortie(STATUT_REUSSI);
    }
    if (demande.action == Action::Version) {
        afficherVersion();
        return statutApresSortie(STATUT_REUSSI);
    }
    if (demande.action == Action::Commandes) {
        return listerLesCommandes(demande);
    }
    if (demande.action == Action::Code) {
        // Signals are set up before any work on the registers starts. The same order holds in each
        // branch below.
        preparerSignaux(Signaux::Tenue);
        // The code is shown only once, so statutApresSortie matters here: if the text could not be
        // written, the run ends with a failure instead of a silent success.
        return statutApresSortie(donnerLeCode(demande.client));
    }
    if (demande.action == Action::Comptoir) {
        preparerSignaux(Signaux::Seance);
        declarerEntreeTerminal(isatty(STDIN_FILENO) == 1);
        annoncerDossierAbsent();
        // The result is kept rather than acted on at once: the counter opens even when the journal
        // is reported as bad, but the run then ends with STATUT_ECHEC whatever lancerComptoir
        // returns.
        bool journalSain = annoncerJournal();
        int statut = lancerComptoir();
        return statutApresSortie(journalSain ? statut : STATUT_ECHEC);
    }
    // What remains besides Seance is Verifier, Cloturer, Archiver and Reprendre. A new action with
    // its own handling must be tested above this line.
    if (demande.action != Action::Seance) {
        preparerSignaux(Signaux::Tenue);
        return tenirLeJournal(demande);
    }
    // The signal mode depends on --borne, so it can be set only after the arguments are read, and
    // it must be in place before either session starts.
    preparerSignaux(demande.borne ? Signaux::Borne : Signaux::Seance);
    declarerEntreeTerminal(isatty(STDIN_FILENO) == 1);
    if (demande.borne) {
        return statutApresSortie(lancerBorne(demande.inactivite, demande.cagnotte));
    }
    return lancerMagasin(demande.interface, demande.cagnotte);
}
