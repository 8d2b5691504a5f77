// Le registre des clients et son fichier donnee/client.txt.
//
// Une ligne par client, dans l'ordre des lignes de la table : le numéro, une espace, la
// cagnotte à deux décimales, une espace, l'état, un saut de ligne. À la lecture, le fichier
// est une suite d'enregistrements « entier réel entier » séparés par des blancs quelconques ;
// la lecture s'arrête au premier enregistrement incomplet, ou à la table pleine. Un fichier
// qui n'a pas été lu jusqu'au bout est copié dans donnee/client.txt.bak avant d'être remplacé.
//
// À la sauvegarde, les changements sont portés un à un, dans leur ordre, sur le registre relu
// sous le verrou : la cagnotte du client de la caisse change de ce que la séance y a changé,
// les clients inscrits sont ajoutés à la fin s'ils n'y sont pas déjà, la déduction se fait
// sur la cagnotte ainsi fusionnée, pour qu'aucune cagnotte ne se dépense deux fois, puis le
// crédit de ce qui est payé s'y ajoute. Quand une commande vient avec eux, elle va au journal
// avant que le registre soit écrit, et le compteur garde de quoi finir le registre à la
// prochaine exécution s'il ne l'est pas (store/compteur.cpp).
#include "store/changements.hpp"
#include "store/fichier.hpp"
#include "store/journal.hpp"
#include "store/lignes.hpp"
#include "store/sauvegarde.hpp"
#include "store/store.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int lireClient(Flux& flux, LigneClient& l)
{
    int issue = convertirEntier(flux, l.numClient);
    if (issue != LECTURE_OK) {
        return issue;
    }
    bool complet = convertirReel(flux, l.cagnotte) == LECTURE_OK &&
                   convertirEntier(flux, l.etat) == LECTURE_OK;
    return complet ? LECTURE_OK : LECTURE_ECHEC;
}

struct FormatClients {
    using Table = TableClients;
    using Ligne = LigneClient;
    static constexpr const char* chemin = CHEMIN_CLIENTS;
    static constexpr auto lireLigne = lireClient;

    static void ecrire(std::FILE* fichier, const Table& t)
    {
        for (int i = 0; i < t.nb; ++i) {
            LigneClient l = colonnes(t).ligne(i);
            std::fprintf(fichier, "%d %.2f %d\n", l.numClient, static_cast<double>(l.cagnotte),
                         l.etat);
        }
    }
};

// Ajoute une ligne à la fin du registre relu ; faux, incident noté, s'il est plein.
bool ajouterAuRegistre(TableClients& registre, const LigneClient& ligne, CompteRendu& compteRendu)
{
    if (ajouterLigneClient(colonnes(registre), registre.nb, CAPACITE_TABLE, ligne) ==
        TABLE_PLEINE) {
        noterIncident(compteRendu, Incident::RegistrePlein, ligne.numClient);
        return false;
    }
    return true;
}

bool memeValeur(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// La cagnotte relue plus le changement de la séance (sa cagnotte finale moins celle qu'elle a
// chargée), en double, arrondie une fois. Une cagnotte que personne n'a touchée prend la
// valeur de la séance, au bit près. Faux, incident noté, si une somme de nombres finis ne
// tiendrait pas dans un float (l'arrondir serait indéfini) : la cagnotte relue reste.
bool fusionnerCagnotte(float& actuelle, float chargee, float finale, int numClient,
                       CompteRendu& compteRendu)
{
    if (memeValeur(actuelle, chargee)) {
        actuelle = finale;
        return true;
    }
    double changement = static_cast<double>(finale) - static_cast<double>(chargee);
    if (!std::isfinite(changement)) {
        return true; // chargée non finie : la séance n'a pas de changement à porter
    }
    double fusion = static_cast<double>(actuelle) + changement;
    if (std::isfinite(actuelle) && !(std::fabs(fusion) <= std::numeric_limits<float>::max())) {
        noterIncident(compteRendu, Incident::CagnotteTropElevee, numClient);
        return false;
    }
    actuelle = static_cast<float>(fusion);
    return true;
}

void refuser(Bilan& bilan, CompteRendu& compteRendu, int i, Refus refus, int numClient)
{
    bilan.refus[i] = refus;
    if (refus == Refus::RegistrePlein) {
        noterIncident(compteRendu, Incident::RegistrePlein, numClient);
    } else if (refus == Refus::CagnotteTropElevee) {
        noterIncident(compteRendu, Incident::CagnotteTropElevee, numClient);
    } else if (refus == Refus::DejaInscrit) {
        noterIncident(compteRendu, Incident::DejaInscrit, numClient);
    }
}

// Ce que les changements d'une caisse font à la cagnotte de son client : ce que sa commande
// porte, et la cagnotte avant et après, pour la reprise.
struct Porte {
    double credit = 0.0;
    double deduit = 0.0;
    int client = 0;
    int ligne = INTROUVABLE; // sa ligne dans le registre relu, s'il y était
    float avant = 0.0F;
};

void toucher(Porte& porte, int numClient, const TableClients& t)
{
    if (porte.client != 0) {
        return;
    }
    porte.client = numClient;
    porte.ligne = trouver_index_client(numClient, t.numClient, t.nb);
    if (porte.ligne != INTROUVABLE) {
        porte.avant = t.cagnotte[porte.ligne];
    }
}

// Un changement de cagnotte sur le registre relu ; faux s'il n'a pas pu y entrer.
bool changerCagnotte(const Changement& c, int i, TableClients& t, Bilan& bilan,
                     CompteRendu& compteRendu, Porte& porte)
{
    toucher(porte, c.numero, t);
    int ligne = trouver_index_client(c.numero, t.numClient, t.nb);
    float& k = t.cagnotte[std::max(ligne, 0)];
    switch (c.genre) {
    case Genre::CagnotteChangee: {
        if (ligne == INTROUVABLE) { // disparu entre-temps : il revient avec sa ligne
            if (!ajouterAuRegistre(t, c.client, compteRendu)) {
                bilan.refus[i] = Refus::RegistrePlein;
                return false;
            }
        } else if (!fusionnerCagnotte(k, c.avant, c.apres, c.numero, compteRendu)) {
            bilan.refus[i] = Refus::CagnotteTropElevee;
            return false;
        }
        double changement = static_cast<double>(c.apres) - static_cast<double>(c.avant);
        porte.credit += std::isfinite(changement) ? changement : 0.0;
        return true;
    }
    case Genre::CagnotteDebitee:
        compteRendu.deduction =
            deduire_cagnotte(c.numero, t.numClient, t.cagnotte, t.nb, c.montant);
        if (compteRendu.deduction == Deduction::Faite) {
            porte.deduit += static_cast<double>(c.montant);
        } else {
            bilan.refus[i] = compteRendu.deduction == Deduction::ClientAbsent
                                 ? Refus::ClientAbsent
                                 : Refus::CagnotteInsuffisante;
        }
        return true;
    default: { // Genre::CagnotteCreditee
        float paye = compteRendu.deduction == Deduction::Faite
                         ? c.montant - static_cast<float>(porte.deduit)
                         : c.montant;
        float apres = k;
        if (ligne == INTROUVABLE) {
            bilan.refus[i] = Refus::ClientAbsent; // le registre plein est déjà noté
            return false;
        }
        if (!cagnotte_creditee(k, paye, apres)) {
            refuser(bilan, compteRendu, i, Refus::CagnotteTropElevee, c.numero);
            return false;
        }
        double credit = static_cast<double>(apres) - static_cast<double>(k);
        compteRendu.credit = static_cast<float>(credit);
        porte.credit += static_cast<double>(compteRendu.credit);
        k = apres;
        return true;
    }
    }
}

// Porte les changements du registre, dans leur ordre, sur le registre relu ; faux si l'un
// d'eux n'a pas pu y entrer (un client déjà inscrit ou une déduction refusée n'est pas un
// échec de la sauvegarde).
bool deciderRegistre(const Changements& changements, TableClients& t, Bilan& bilan,
                     CompteRendu& compteRendu, Porte& porte)
{
    bool complet = true;
    for (int i = 0; i < changements.nb; ++i) {
        const Changement& c = changements.liste[i];
        if (c.genre == Genre::ClientInscrit) {
            if (trouver_index_client(c.client.numClient, t.numClient, t.nb) != INTROUVABLE) {
                refuser(bilan, compteRendu, i, Refus::DejaInscrit, c.client.numClient);
            } else if (!ajouterAuRegistre(t, c.client, compteRendu)) {
                bilan.refus[i] = Refus::RegistrePlein;
                complet = false;
            }
        } else if (surUneCagnotte(c.genre)) {
            complet = changerCagnotte(c, i, t, bilan, compteRendu, porte) && complet;
        }
    }
    return complet;
}

// Les centimes qu'un montant a dans le registre, qui l'écrit à deux décimales ; faux s'il y a
// plus de chiffres qu'un entier n'en tient.
bool centimesEcrits(double montant, long long& centimes)
{
    std::array<char, 64> texte{};
    int n = std::snprintf(texte.data(), texte.size(), "%.2f", montant);
    std::size_t debut = texte[0] == '-' ? 1 : 0;
    if (n < 4 || static_cast<std::size_t>(n) > debut + 18) {
        return false;
    }
    centimes = 0;
    for (std::size_t i = debut; i < static_cast<std::size_t>(n); ++i) {
        if (texte[i] != '.') {
            centimes = centimes * 10 + (texte[i] - '0');
        }
    }
    centimes = debut == 1 ? -centimes : centimes;
    return true;
}

// Le crédit de la commande tel que le registre le montre : sa cagnotte écrite après elle,
// moins celle d'avant, plus la déduction, au centime ; celui de la séance si ces montants
// ne s'écrivent pas en centimes entiers.
double creditAuCentime(const Porte& porte, float apres)
{
    long long avant = 0;
    long long ensuite = 0;
    long long deduit = 0;
    if (!centimesEcrits(porte.avant, avant) || !centimesEcrits(apres, ensuite) ||
        !centimesEcrits(porte.deduit, deduit)) {
        return porte.credit;
    }
    return static_cast<double>(ensuite - avant + deduit) / 100.0;
}

// Ce que la commande porte quand le registre n'a pas pu être lu : les crédits de la séance et,
// sous la règle du paiement, celui du total, sans déduction (rien ne dit qu'elle est couverte).
double creditSansRegistre(const Changements& changements)
{
    double credit = 0.0;
    for (int i = 0; i < changements.nb; ++i) {
        const Changement& c = changements.liste[i];
        if (c.genre == Genre::CagnotteChangee) {
            double changement = static_cast<double>(c.apres) - static_cast<double>(c.avant);
            credit += std::isfinite(changement) ? changement : 0.0;
        } else if (c.genre == Genre::CagnotteCreditee) {
            credit += static_cast<double>(c.montant) * TAUX_CAGNOTTE;
        }
    }
    return credit;
}

void nonTentes(const Changements& changements, Bilan& bilan)
{
    for (int i = 0; i < changements.nb; ++i) {
        if (surLeRegistre(changements.liste[i].genre)) {
            bilan.refus[i] = Refus::NonTente;
        }
    }
}

int clientDe(const Changements& changements)
{
    for (int i = 0; i < changements.nb; ++i) {
        const Changement& c = changements.liste[i];
        if (surUneCagnotte(c.genre)) {
            return c.numero;
        }
    }
    return 0;
}

// La commande au journal, avec ce qu'elle porte ; la reprise notée avec sa réservation.
void mettreAuJournal(Commande& commande, JournalOuvert& journal, const Verrou* tenu,
                     const RepriseCommande& reprise, Bilan& bilan, bool& notee)
{
    bilan.numero = ajouterCommande(commande, journal, tenu, reprise, notee);
    bilan.erreurCommande = bilan.numero == ECHEC_FICHIER ? errno : 0;
}

// Retire la reprise de la commande numero, son registre écrit.
void oublierReprise(int numero, JournalOuvert& journal)
{
    static Compteur compteur; // grand : hors de la pile
    compteur = journal.compteur;
    retirerReprise(compteur.reprises, numero);
    if (raccourcirCompteur(journal.lieuCompteur, compteur)) {
        journal.compteur = compteur;
    }
}

// Les reprises relues et ce que leur application a trouvé, pour le dire une fois le registre
// écrit.
enum class Constat : unsigned char { Portee, DejaPortee, ClientAbsent, ChangeeAilleurs, Perdue };

struct Reprise {
    Compteur compteur;
    std::array<Constat, CAPACITE_REPRISES> constat{};
    std::array<float, CAPACITE_REPRISES> trouvee{};
    bool aEcrire = false;   // le registre a reçu au moins une reprise
    bool completee = false; // une reprise sans cagnottes connues les a reçues
};

// Vrai si la cagnotte k est celle qu'une reprise du client, à partir de i, laisse : le
// registre a déjà reçu la reprise i.
bool dejaPortee(const Reprises& r, int i, float k)
{
    for (int j = i; j < r.nb; ++j) {
        if (r.client[j] == r.client[i] && r.connue[j] && memeValeur(r.apres[j], k)) {
            return true;
        }
    }
    return false;
}

// Porte les reprises sur le registre relu, dans l'ordre du journal : une cagnotte telle
// qu'avant la commande reçoit celle d'après, au bit près ; une reprise sans cagnottes connues
// les reçoit de la cagnotte trouvée.
void porterReprises(Reprise& reprise, int derniere, TableClients& t)
{
    Reprises& r = reprise.compteur.reprises;
    for (int i = 0; i < r.nb; ++i) {
        int ligne = trouver_index_client(r.client[i], t.numClient, t.nb);
        if (r.numero[i] > derniere) {
            reprise.constat[i] = Constat::Perdue; // tuée avant son ajout : pas de commande
            continue;
        }
        if (ligne == INTROUVABLE) {
            reprise.constat[i] = Constat::ClientAbsent;
            continue;
        }
        float& k = t.cagnotte[ligne];
        reprise.trouvee[i] = k;
        if (!r.connue[i]) {
            double somme = static_cast<double>(k) + static_cast<double>(r.changement[i]);
            bool tient = !std::isfinite(k) || std::fabs(somme) <= std::numeric_limits<float>::max();
            r.avant[i] = k;
            r.apres[i] = tient ? static_cast<float>(somme) : k; // hors des flottants : rien
            r.connue[i] = true;
            reprise.completee = true;
        }
        if (memeValeur(k, r.avant[i]) && !memeValeur(k, r.apres[i])) {
            k = r.apres[i];
            reprise.constat[i] = Constat::Portee;
            reprise.aEcrire = true;
        } else if (memeValeur(k, r.avant[i]) || dejaPortee(r, i, k)) {
            reprise.constat[i] = Constat::DejaPortee;
        } else {
            reprise.constat[i] = Constat::ChangeeAilleurs;
        }
    }
}

void direReprises(const Reprise& reprise)
{
    const Reprises& r = reprise.compteur.reprises;
    for (int i = 0; i < r.nb; ++i) {
        double changement = static_cast<double>(r.changement[i]);
        switch (reprise.constat[i]) {
        case Constat::Portee:
            afficherErreur("Commande n° %d reprise : la cagnotte du client %d passe de %s à %s "
                           "dans %s.\n",
                           r.numero[i], r.client[i], enDecimales(r.avant[i]).data(),
                           enDecimales(r.apres[i]).data(), CHEMIN_CLIENTS);
            break;
        case Constat::ClientAbsent:
            afficherErreur("Commande n° %d non reprise : le client %d n'est plus dans %s ; "
                           "le changement de sa cagnotte (%s) n'y est pas porté.\n",
                           r.numero[i], r.client[i], CHEMIN_CLIENTS,
                           enDecimales(changement).data());
            break;
        case Constat::ChangeeAilleurs:
            afficherErreur("Commande n° %d non reprise : la cagnotte du client %d a changé "
                           "dans %s hors du programme (%s au lieu de %s) ; le changement de la "
                           "commande (%s) n'y est pas porté.\n",
                           r.numero[i], r.client[i], CHEMIN_CLIENTS,
                           enDecimales(reprise.trouvee[i]).data(), enDecimales(r.avant[i]).data(),
                           enDecimales(changement).data());
            break;
        default:
            break;
        }
    }
}

} // namespace

bool reprendreRegistre(const Verrou* tenu, JournalOuvert& journal, Bilan& bilan)
{
    static Reprise re; // grande : hors de la pile
    re = Reprise{};
    if (!ouvrirJournal(journal, tenu) || journal.compteur.reprises.nb == 0) {
        return true; // rien à reprendre que l'on puisse lire
    }
    re.compteur = journal.compteur;
    int derniere = derniereCommande(journal.cible);
    if (derniere < 0) {
        return true;
    }
    // La tête, relue comme le registre, sait la dernière commande même quand le cache d'un
    // partage montre un journal plus court : une reprise faite n'est pas oubliée pour autant.
    static Tete tete;
    if (lireTete(tete) && tete.presente && tete.etat.numero > derniere) {
        derniere = static_cast<int>(std::min<long long>(tete.etat.numero, 2147483647));
    }
    auto fusion = [&](TableClients& t, bool, bool&, CompteRendu&) {
        porterReprises(re, derniere, t);
        // Les cagnottes d'abord : un registre écrit puis une exécution tuée se reconnaît.
        if (re.completee && re.aEcrire && ecrireCompteur(journal.lieuCompteur, re.compteur)) {
            journal.compteur = re.compteur;
        }
        return true;
    };
    CompteRendu compteRendu;
    if (sauvegarder<FormatClients>(fusion, compteRendu, nullptr, nullptr, tenu) ==
        Enregistrement::Rate) {
        bilan.registre = compteRendu;
        return false;
    }
    direReprises(re);
    re.compteur.reprises.nb = 0;
    if (ecrireCompteur(journal.lieuCompteur, re.compteur)) {
        journal.compteur = re.compteur;
    }
    return true;
}

void sauverRegistre(const Changements& changements, const Demande& demande, Bilan& bilan,
                    const Verrou* tenu, JournalOuvert* ouvert, bool repris)
{
    JournalOuvert propre; // sans caisse, pas de commande : il reste fermé
    JournalOuvert& journal = ouvert != nullptr ? *ouvert : propre;
    Commande* commande = demande.commande;
    Porte porte;
    bool decide = false;
    bool notee = false;
    auto fusion = [&](TableClients& t, bool, bool&, CompteRendu& compteRendu) {
        decide = true;
        bool complet = deciderRegistre(changements, t, bilan, compteRendu, porte);
        if (commande != nullptr) {
            commande->credit = porte.credit;
            commande->deduit = porte.deduit;
            int ligne = trouver_index_client(porte.client, t.numClient, t.nb);
            RepriseCommande reprise;
            if (porte.ligne != INTROUVABLE && ligne != INTROUVABLE) {
                commande->credit = creditAuCentime(porte, t.cagnotte[ligne]);
                reprise = {porte.client, static_cast<float>(commande->credit - commande->deduit),
                           true, porte.avant, t.cagnotte[ligne]};
            }
            mettreAuJournal(*commande, journal, tenu, reprise, bilan, notee);
        }
        return complet;
    };
    if (repris) {
        bilan.issueRegistre = sauvegarder<FormatClients>(fusion, bilan.registre, &bilan.clients,
                                                         &bilan.vueClients, tenu);
    } else {
        bilan.issueRegistre =
            Enregistrement::Rate; // la reprise n'a pas pu l'écrire : son compte rendu
    }
    if (!decide) {
        nonTentes(changements, bilan);
    }
    if (!decide && commande != nullptr) {
        // Le registre n'a pas pu être lu : la commande porte ce qu'il recevra à la reprise.
        commande->credit = std::round(creditSansRegistre(changements) * 100.0) / 100.0;
        commande->deduit = 0.0;
        RepriseCommande reprise{clientDe(changements), static_cast<float>(commande->credit), false,
                                0.0F, 0.0F};
        mettreAuJournal(*commande, journal, tenu, reprise, bilan, notee);
    } else if (decide && notee && bilan.issueRegistre != Enregistrement::Rate) {
        oublierReprise(bilan.numero, journal);
    } else if (decide && bilan.issueRegistre == Enregistrement::Rate) {
        nonTentes(changements, bilan);
    }
}

int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, Empreinte* empreinte)
{
    return charger<FormatClients>(ColonnesClients{numClient, cagnotte, etat}, capacite, empreinte);
}

bool relire_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                    std::span<const int> etat, int nb, TableClients& vue, Empreinte& empreinte)
{
    ClientsLus inscriptions{numClient, cagnotte, etat};
    nb = std::clamp(nb, 0, inscriptions.hauteur());
    auto fusion = [&](TableClients& actuel, bool, bool&, CompteRendu& cr) {
        for (int i = 0; i < nb; ++i) {
            LigneClient l = inscriptions.ligne(i);
            if (trouver_index_client(l.numClient, actuel.numClient, actuel.nb) == INTROUVABLE) {
                ajouterAuRegistre(actuel, l, cr);
            }
        }
        return true;
    };
    return relire<FormatClients>(fusion, vue, empreinte);
}

CagnotteAuComptoir changerCagnotte(int numClient, double changement, const Verrou* tenu,
                                   bool (*journaliser)(void* contexte, float avant, float apres),
                                   void* contexte, CompteRendu& compteRendu)
{
    CagnotteAuComptoir issue = CagnotteAuComptoir::ClientAbsent;
    auto fusion = [&](TableClients& t, bool, bool&, CompteRendu& cr) {
        int ligne = trouver_index_client(numClient, t.numClient, t.nb);
        if (ligne == INTROUVABLE) {
            return true; // le registre est réécrit tel quel
        }
        float& k = t.cagnotte[ligne];
        double somme = static_cast<double>(k) + changement;
        if (std::isfinite(k) && !(std::fabs(somme) <= std::numeric_limits<float>::max())) {
            noterIncident(cr, Incident::CagnotteTropElevee, numClient);
            issue = CagnotteAuComptoir::TropElevee;
            return false;
        }
        auto apres = static_cast<float>(somme);
        if (!journaliser(contexte, k, apres)) {
            issue = CagnotteAuComptoir::JournalRate;
            return true;
        }
        k = apres;
        issue = CagnotteAuComptoir::Portee;
        return true;
    };
    if (sauvegarder<FormatClients>(fusion, compteRendu, nullptr, nullptr, tenu) ==
            Enregistrement::Rate &&
        issue == CagnotteAuComptoir::Portee) {
        issue = CagnotteAuComptoir::RegistreRate;
    } else if (compteRendu.erreur != 0 && issue == CagnotteAuComptoir::ClientAbsent) {
        issue = CagnotteAuComptoir::RegistreIllisible;
    }
    return issue;
}

bool clientAuRegistre(int numClient, bool& present)
{
    present = false;
    Lecture lecture(ouvrirDonnees(CHEMIN_CLIENTS));
    if (lecture.fichier == nullptr) {
        return errno == ENOENT;
    }
    static TableClients t;
    bool aConserver = false;
    t.nb =
        lireFichier<FormatClients>(lecture.fichier, colonnes(t), CAPACITE_TABLE, false, aConserver);
    present = trouver_index_client(numClient, t.numClient, t.nb) != INTROUVABLE;
    return true;
}
