// La liste des commandes pour le comptoir (magasin --commandes) : le journal lu d'un bout à
// l'autre, une seule fois, ligne après ligne dans un tampon fixe ; seules les lignes du jour
// demandé sont lues en entier. Avec --suivre, le journal est ensuite surveillé (inotify sur
// donnee/, et un regard chaque seconde pour un partage réseau, que inotify ne voit pas) et
// chaque ligne complète ajoutée est listée à son tour ; un journal archivé (renommé) puis
// recréé, ou raccourci sur place, est repris à son début. Une sortie qui n'a plus de lecteur
// y met fin.
#include "console/commandes.hpp"
#include "es/messages.hpp"
#include "es/signaux.hpp"
#include "store/chaine.hpp"
#include "store/commandes.hpp"
#include "store/comptoir.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t TAILLE_LIGNE =
    std::size_t{64} * 1024; // bien plus qu'une commande de 100 lignes
constexpr int REGARD_MS = 1000;

std::array<char, TAILLE_LIGNE> tampon;
double d(float x)
{
    return static_cast<double>(x);
}

// Ce que la liste a compté : les commandes du jour et leurs sommes, les lignes illisibles.
struct Bilan {
    int nb = 0;
    double total = 0.0;
    double deduit = 0.0;
    bool illisible = false;
    bool formatInconnu = false; // le journal n'est pas d'un format que ce programme lit
    Hex precedente{};           // l'empreinte de la dernière ligne chaînée lue
    long long fausse = 0;       // la première ligne listée dont l'empreinte est fausse
    const Vies* vies = nullptr; // où en sont les commandes listées
    bool pretes = false;        // l'écran des clients : seules les commandes prêtes
};

// Les numéros des commandes prêtes, pour l'écran des clients.
constexpr int CAPACITE_PRETES = 1024;
struct Pretes {
    std::array<long long, CAPACITE_PRETES> numero{};
    int nb = 0;
};
Pretes pretes;

void changerPretes(long long numero, bool prete)
{
    int garde = 0;
    for (int i = 0; i < pretes.nb; ++i) {
        if (pretes.numero[static_cast<std::size_t>(i)] != numero) {
            pretes.numero[static_cast<std::size_t>(garde++)] =
                pretes.numero[static_cast<std::size_t>(i)];
        }
    }
    pretes.nb = garde;
    if (prete && pretes.nb < CAPACITE_PRETES) {
        pretes.numero[static_cast<std::size_t>(pretes.nb++)] = numero;
    }
}

// Les chiffres de l'écran des clients, cinq lignes de quatre colonnes chacun.
constexpr std::array<std::array<const char*, 5>, 10> GRANDS = {{
    {" ## ", "#  #", "#  #", "#  #", " ## "},
    {"  # ", " ## ", "  # ", "  # ", " ###"},
    {" ## ", "#  #", "  # ", " #  ", "####"},
    {"### ", "   #", " ## ", "   #", "### "},
    {"#  #", "#  #", "####", "   #", "   #"},
    {"####", "#   ", "### ", "   #", "### "},
    {" ## ", "#   ", "### ", "#  #", " ## "},
    {"####", "   #", "  # ", " #  ", " #  "},
    {" ## ", "#  #", " ## ", "#  #", " ## "},
    {" ## ", "#  #", " ###", "   #", " ## "},
}};

void dessinerPretes()
{
    std::printf("\033[H\033[2J\033[3JCommandes prêtes :\n\n");
    for (int i = 0; i < pretes.nb; ++i) {
        std::array<char, 24> chiffres{};
        std::snprintf(chiffres.data(), chiffres.size(), "%lld",
                      pretes.numero[static_cast<std::size_t>(i)]);
        for (const std::size_t rang : {0U, 1U, 2U, 3U, 4U}) {
            std::printf("   ");
            for (const char* c = chiffres.data(); *c != '\0'; ++c) {
                std::printf("%s  ", GRANDS[static_cast<std::size_t>(*c - '0')][rang]);
            }
            std::printf("\n");
        }
        std::printf("\n");
    }
    viderSortie();
}

// Une étape lue à la suite du journal : dite d'une ligne, ou portée à l'écran des clients.
void direEtape(const char* ligne, std::size_t longueur, const Bilan& bilan)
{
    long long numero = 0;
    EtapeLue etape;
    Vie vie = vieDonnee(ligne, longueur, numero, etape);
    if (vie == Vie::Inconnue || vie == Vie::Recue) {
        return;
    }
    if (bilan.pretes) {
        changerPretes(numero, vie == Vie::Prete);
        dessinerPretes();
        return;
    }
    if (vie == Vie::Remise) {
        EurosExacts montant{};
        std::printf("Commande n° %lld remise (%s, %s).\n\n", numero, direMot(etape.mot.data()),
                    enEurosExacts(etape.montant, montant));
    } else if (vie == Vie::Annulee) {
        std::printf("Commande n° %lld annulée (%s).\n\n", numero, direMot(etape.mot.data()));
    } else {
        std::printf("Commande n° %lld prête.\n\n", numero);
    }
}

// Les totaux d'une commande ou d'un jour, en euros à la française.
void afficherTotaux(double total, double deduit, const char* fin)
{
    std::printf("Total : %s ; cagnotte déduite : %s ; à encaisser : %s%s", enEuros(total).data(),
                enEuros(deduit).data(), enEuros(total - deduit).data(), fin);
}

void afficherCommande(const Commande& c, Vie vie)
{
    // L'heure : les huit caractères après le « T » de la date.
    std::printf("Commande n° %d, %.8s, client %d, %s\n", c.numero, c.date.data() + 11, c.numClient,
                direVie(vie == Vie::Inconnue ? Vie::Recue : vie));
    std::printf("     Réf.     Qté  Poids u. (kg)  Vol. u. (l)  P.U. (€)  Montant (€)\n");
    for (int i = 0; i < c.nb; ++i) {
        const LigneCommande& l = c.lignes[i];
        float q = static_cast<float>(l.quantite);
        std::printf("%9d%8d%15s%13s%10s%13s\n", l.ref, l.quantite, enDecimales(d(l.poids)).data(),
                    enDecimales(d(l.volume)).data(), enDecimales(d(l.prix)).data(),
                    enDecimales(d(l.prix * q)).data());
    }
    std::printf("  ");
    afficherTotaux(d(c.total), c.deduit, "\n\n");
}

void signalerIllisible(long numero, Bilan& bilan)
{
    afficherErreur("magasin : %s, ligne %ld : commande illisible, ignorée.\n", CHEMIN_COMMANDES,
                   numero);
    bilan.illisible = true;
}

bool estEmpreinte(const Hex& texte)
{
    for (std::size_t i = 0; i < LONGUEUR_EMPREINTE; ++i) {
        char c = texte[i];
        if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) {
            return false;
        }
    }
    return true;
}

// Garde la fin de la ligne, son empreinte si elle est chaînée : une simple copie pour une
// ligne qui n'est pas vérifiée, qu'une liste d'un jour passe par milliers. Une ligne vérifiée
// doit suivre la précédente (toute la chaîne, c'est magasin --verifier) ; sans empreinte
// avant elle, elle commence la chaîne.
void chainerLigne(const char* ligne, std::size_t longueur, long numero, bool verifiee, Bilan& bilan)
{
    constexpr std::size_t n = LONGUEUR_EMPREINTE;
    if (!verifiee) {
        if (longueur > n && ligne[longueur - n - 1] == ' ') {
            std::memcpy(bilan.precedente.data(), ligne + longueur - n, n);
        } else {
            bilan.precedente[0] = '\0';
        }
        return;
    }
    Hex empreinte{};
    std::size_t corps = 0;
    if (!empreinteDe(ligne, longueur, empreinte, corps)) {
        bilan.precedente[0] = '\0';
        return;
    }
    Hex precedente = estEmpreinte(bilan.precedente) ? bilan.precedente : empreinteNulle();
    if (bilan.fausse == 0 && chainer(precedente, ligne, corps) != empreinte) {
        bilan.fausse = numero;
    }
    bilan.precedente = empreinte;
}

// Une ligne complète du journal (sans son saut de ligne) : listée si elle est une commande du
// jour (tous les jours si jour est nul).
void traiterLigne(const char* ligne, std::size_t longueur, long numero, const char* jour,
                  Bilan& bilan)
{
    static Commande commande;
    bool connu = false;
    if (numero == 1 && enteteJournal(ligne, longueur, connu)) {
        bilan.formatInconnu = !connu;
        if (!connu) {
            afficherErreur("magasin : %s : format inconnu (« %.*s ») : ce programme lit les "
                           "formats 1 et 2 ; rien n'en est listé.\n",
                           CHEMIN_COMMANDES, static_cast<int>(std::min<std::size_t>(longueur, 80)),
                           ligne);
            bilan.illisible = true;
        }
        return;
    }
    if (numero == 1) {
        bilan.precedente = empreinteNulle();
    }
    bool enCommande = sorteDe(ligne, longueur) == Sorte::Commande;
    bool listee = !bilan.formatInconnu && enCommande &&
                  (jour == nullptr || commandeDuJour(ligne, longueur, jour));
    chainerLigne(ligne, longueur, numero, listee || !enCommande, bilan);
    if (jour == nullptr && !enCommande && !bilan.formatInconnu) {
        direEtape(ligne, longueur, bilan);
    }
    if (!listee || bilan.pretes) {
        return;
    }
    if (!lireCommande(ligne, longueur, commande)) {
        signalerIllisible(numero, bilan);
        return;
    }
    afficherCommande(commande, bilan.vies != nullptr && jour != nullptr
                                   ? vieDe(*bilan.vies, commande.numero)
                                   : Vie::Recue);
    ++bilan.nb;
    bilan.total += d(commande.total);
    bilan.deduit += commande.deduit;
}

// La ligne suivante du journal dans tampon, saut de ligne compris, comptée à l'octet : un
// octet nul n'y coupe rien, et son seul saut de ligne est le dernier (celui de la ligne
// précédente est effacé). Rend sa longueur ; complete dit si elle finit par un saut de
// ligne, sinon elle remplit le tampon. 0 à la fin, ou devant une dernière ligne sans son
// saut de ligne (un ajout en cours), qui sera relue.
std::size_t lireLigne(std::FILE* journal, bool& complete)
{
    complete = false;
    if (std::fgets(tampon.data(), static_cast<int>(tampon.size()), journal) == nullptr) {
        return 0;
    }
    const void* saut = std::memchr(tampon.data(), '\n', tampon.size());
    if (saut != nullptr) {
        auto longueur = static_cast<std::size_t>(static_cast<const char*>(saut) - tampon.data());
        tampon[longueur] = '\0';
        complete = true;
        return longueur + 1;
    }
    return std::feof(journal) != 0 ? 0 : tampon.size() - 1;
}

// Lit les lignes complètes de journal à partir de la position courante ; position reçoit la
// fin de la dernière ligne complète (une ligne en cours d'ajout sera relue plus tard).
void lireLignes(std::FILE* journal, long& numero, long long& position, const char* jour,
                Bilan& bilan)
{
    bool suite = false; // dans une ligne trop longue, jetée jusqu'à sa fin
    bool complete = false;
    for (std::size_t longueur = lireLigne(journal, complete); longueur > 0;
         longueur = lireLigne(journal, complete)) {
        position += static_cast<long long>(longueur);
        if (!complete) {
            if (!suite) {
                signalerIllisible(numero + 1, bilan);
            }
            suite = true;
            continue;
        }
        ++numero;
        if (!suite) {
            traiterLigne(tampon.data(), longueur - 1, numero, jour, bilan);
        }
        suite = false;
    }
    std::clearerr(journal);
    fseeko(journal, static_cast<off_t>(position), SEEK_SET);
}

void afficherBilan(const Bilan& bilan, const char* jour)
{
    if (bilan.nb == 0) {
        std::printf("Aucune commande le %s.\n", jour);
        return;
    }
    std::printf("%d commande%s le %s.\n", bilan.nb, bilan.nb > 1 ? "s" : "", jour);
    afficherTotaux(bilan.total, bilan.deduit, ".\n");
}

// Attend que donnee/ change, une seconde au plus ; un signal, ou une sortie standard qui
// perd son lecteur, écourte l'attente.
void attendreChangement(int veille)
{
    std::array<pollfd, 2> attente{{{STDOUT_FILENO, 0, 0}, {veille, POLLIN, 0}}};
    if (poll(attente.data(), veille >= 0 ? 2 : 1, REGARD_MS) > 0 && attente[1].revents != 0) {
        std::array<char, 4096> evenements{};
        while (read(veille, evenements.data(), evenements.size()) > 0) {
        }
    }
}

// Vrai si la sortie standard n'a plus où aller : une écriture ratée, ou un tube dont le
// lecteur est parti (noté alors comme une sortie perdue, EPIPE), ou un terminal raccroché.
bool sortieFermee()
{
    if (!viderSortie()) {
        return true;
    }
    pollfd sortie{STDOUT_FILENO, 0, 0};
    if (poll(&sortie, 1, 0) > 0 && (sortie.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        perdreSortie((sortie.revents & POLLERR) != 0 ? EPIPE : EIO);
        return true;
    }
    return false;
}

// Vrai si le journal ouvert est plus court que ce qui en a été lu : vidé ou réécrit en place
// (une archive par copie puis troncature, une copie remise par-dessus).
bool raccourci(std::FILE* journal, long long position)
{
    struct stat etat {};
    return fstat(fileno(journal), &etat) == 0 && etat.st_size < position;
}

// L'inode du journal tel qu'il est maintenant, 0 s'il manque.
unsigned long long inodeActuel()
{
    struct stat etat {};
    return stat(CHEMIN_COMMANDES, &etat) == 0 ? etat.st_ino : 0;
}

// Suit le journal : chaque ligne complète ajoutée est listée, jusqu'à un signal.
void suivre(std::FILE* journal, long numero, long long position, Bilan& bilan)
{
    int veille = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (veille >= 0) {
        inotify_add_watch(veille, "donnee", IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    std::printf("En attente de nouvelles commandes (Ctrl-C pour arrêter)…\n\n");
    unsigned long long inode = 0;
    struct stat etat {};
    if (journal != nullptr && fstat(fileno(journal), &etat) == 0) {
        inode = etat.st_ino;
    }
    while (!finDemandee() && !sortieFermee()) {
        attendreChangement(veille);
        if (journal != nullptr && raccourci(journal, position)) {
            std::printf("Journal des commandes raccourci : il est relu depuis son début.\n\n");
            numero = 0;
            position = 0;
            fseeko(journal, 0, SEEK_SET);
        }
        unsigned long long actuel = inodeActuel();
        if (actuel != inode) { // journal archivé puis recréé, ou tout juste créé
            if (journal != nullptr) {
                std::fclose(journal);
            }
            journal = ouvrirCommandes();
            inode = journal != nullptr ? actuel : 0;
            numero = 0;
            position = 0;
        }
        if (journal != nullptr) {
            lireLignes(journal, numero, position, nullptr, bilan);
        }
    }
    if (journal != nullptr) {
        std::fclose(journal);
    }
    if (veille >= 0) {
        close(veille);
    }
}

// Dit, après la liste, si le journal ne se vérifie pas : une empreinte fausse parmi les lignes
// listées, ou une fin qui n'est pas celle que sa tête attend.
void direChaine(std::FILE* journal, long long position, Bilan& bilan)
{
    static Accord accord;
    long long taille = position;
    if (bilan.fausse != 0) {
        afficherErreur("magasin : %s, ligne %lld : %s ; voir « magasin --verifier ».\n",
                       CHEMIN_COMMANDES, bilan.fausse, direFaute(Faute::Empreinte));
        return;
    }
    if (!lireTete(accord.tete)) {
        accord.teteIllisible = errno == EBADMSG;
        if (accord.teteIllisible) {
            direDesaccord(accord);
            bilan.fausse = 1;
        }
        return;
    }
    if (!accord.tete.presente) {
        return; // sans tête, rien à comparer
    }
    if (journal == nullptr || !accorder(fileno(journal), taille, accord)) {
        accord.desaccord = journal == nullptr || accord.desaccord;
        direDesaccord(accord);
        bilan.fausse = journal == nullptr ? 1 : accord.ligne + 1;
    }
}

} // namespace

void aujourdhui(char* jour, int taille)
{
    std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&maintenant, &local) == nullptr ||
        std::strftime(jour, static_cast<std::size_t>(taille), "%Y-%m-%d", &local) == 0) {
        std::snprintf(jour, static_cast<std::size_t>(taille), "0000-00-00");
    }
}

int listerCommandes(const char* jour, bool suivreAussi)
{
    preparerSignaux(Signaux::Suivi);
    std::FILE* journal = ouvrirCommandes();
    if (journal == nullptr && errno != ENOENT) {
        afficherErreur("magasin : %s : %s\n", CHEMIN_COMMANDES, raisonSysteme(errno));
        return STATUT_ECHEC;
    }
    std::printf("Commandes du %s\n\n", jour);
    Bilan bilan;
    static Vies vies;
    bilan.vies = lireVies(jour, vies) ? &vies : nullptr;
    long numero = 0;
    long long position = 0;
    if (journal != nullptr) {
        lireLignes(journal, numero, position, jour, bilan);
    }
    afficherBilan(bilan, jour);
    direChaine(journal, position, bilan);
    if (suivreAussi) {
        std::printf("\n");
        suivre(journal, numero, position, bilan);
    } else if (journal != nullptr) {
        std::fclose(journal);
    }
    return bilan.illisible || bilan.fausse != 0 ? STATUT_ECHEC : STATUT_REUSSI;
}

int afficherPretes()
{
    preparerSignaux(Signaux::Suivi);
    static Ouvertes ouvertes;
    if (!lireOuvertes(ouvertes)) {
        afficherErreur("magasin : %s : %s\n", CHEMIN_COMMANDES, raisonSysteme(errno));
        return STATUT_ECHEC;
    }
    pretes.nb = 0;
    for (int i = 0; i < ouvertes.nb; ++i) {
        auto k = static_cast<std::size_t>(i);
        if (ouvertes.statut[k] == Statut::Prete) {
            changerPretes(ouvertes.numero[k], true);
        }
    }
    std::sort(pretes.numero.begin(), pretes.numero.begin() + pretes.nb);
    dessinerPretes();
    std::FILE* journal = ouvrirCommandes();
    Bilan bilan;
    bilan.pretes = true;
    long numero = 0;
    long long position = 0;
    if (journal != nullptr) {
        std::fseek(journal, 0, SEEK_END);
        position = std::ftell(journal);
        numero = 1; // les lignes d'avant sont lues : la suivante n'est pas la première
    }
    suivre(journal, numero, position, bilan);
    return STATUT_REUSSI;
}

const char* direVie(Vie vie)
{
    switch (vie) {
    case Vie::Recue:
        return "reçue";
    case Vie::Prete:
        return "prête";
    case Vie::Remise:
        return "remise";
    case Vie::Annulee:
        return "annulée";
    case Vie::Inconnue:
        break;
    }
    return "inconnue";
}

const char* direMot(const char* mot)
{
    struct Mot {
        const char* journal;
        const char* dit;
    };
    constexpr std::array<Mot, 7> mots = {{{"carte", "carte"},
                                          {"especes", "espèces"},
                                          {"cheque", "chèque"},
                                          {"absent", "client absent"},
                                          {"refus", "refus du client"},
                                          {"erreur", "erreur"},
                                          {"rupture", "rupture de stock"}}};
    for (const Mot& m : mots) {
        if (std::strcmp(mot, m.journal) == 0) {
            return m.dit;
        }
    }
    return mot;
}

const char* enEurosExacts(const Montant& m, EurosExacts& e)
{
    TexteMontant texte{};
    std::snprintf(e.data(), e.size(), "%s €", ecrireMontant(m, texte));
    std::replace(e.begin(), e.end(), '.', ',');
    return e.data();
}
