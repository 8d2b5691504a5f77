// Le registre des clients et son fichier donnee/client.txt.
//
// Une ligne par client, dans l'ordre des lignes de la table : le numéro, une espace, la
// cagnotte à deux décimales, une espace, l'état, un saut de ligne. À la lecture, le fichier
// est une suite d'enregistrements « entier réel entier » séparés par des blancs quelconques ;
// la lecture s'arrête au premier enregistrement incomplet, ou à la table pleine. Un fichier
// qui n'a pas été lu jusqu'au bout est copié dans donnee/client.txt.bak avant d'être remplacé.
//
// À la sauvegarde, les changements de la séance sont portés sur le registre relu : la
// cagnotte du client de la caisse change de ce que la séance y a changé, les clients
// inscrits sont ajoutés à la fin s'ils n'y sont pas déjà, puis la déduction se fait sur la
// cagnotte ainsi fusionnée, pour qu'aucune cagnotte ne se dépense deux fois ; enfin, quand la
// caisse crédite ce qui est payé, ce crédit s'y ajoute.
#include "store/fichier.hpp"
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

// Le crédit de la caisse sur la cagnotte du client, après la déduction : de ce qui est payé,
// le total moins la déduction faite. Faux, incident noté, s'il ne peut pas y entrer.
bool crediterEnCaisse(int numClient, const ChangementsRegistre& changements, TableClients& actuel,
                      CompteRendu& compteRendu)
{
    int ligne = trouver_index_client(numClient, actuel.numClient, actuel.nb);
    if (ligne == INTROUVABLE) {
        return false; // le registre plein est déjà noté
    }
    float paye =
        compteRendu.deduction == 0 ? changements.total - changements.montant : changements.total;
    float avant = actuel.cagnotte[ligne];
    float apres = avant;
    if (!changements.credit(avant, paye, apres)) {
        noterIncident(compteRendu, Incident::CagnotteTropElevee, numClient);
        return false;
    }
    actuel.cagnotte[ligne] = apres;
    compteRendu.credit =
        static_cast<float>(static_cast<double>(apres) - static_cast<double>(avant));
    return true;
}

// Porte sur le registre relu les changements de la séance ; faux si l'un d'eux n'a pas pu
// y entrer.
bool fusionner(const ClientsLus& seance, int nb, const ChangementsRegistre& changements,
               TableClients& actuel, CompteRendu& compteRendu)
{
    bool complet = true;
    int client = changements.ligneClient;
    bool enCaisse = client >= 0 && client < nb;
    if (enCaisse) {
        LigneClient l = seance.ligne(client);
        int ligne = trouver_index_client(l.numClient, actuel.numClient, actuel.nb);
        if (ligne == INTROUVABLE) { // disparu entre-temps : il revient avec sa ligne
            complet = ajouterAuRegistre(actuel, l, compteRendu);
        } else {
            complet = fusionnerCagnotte(actuel.cagnotte[ligne], changements.cagnotteChargee,
                                        l.cagnotte, l.numClient, compteRendu);
        }
    }
    for (int i = std::max(0, changements.nbCharges); i < nb; ++i) {
        LigneClient l = seance.ligne(i);
        if (trouver_index_client(l.numClient, actuel.numClient, actuel.nb) != INTROUVABLE) {
            noterIncident(compteRendu, Incident::DejaInscrit, l.numClient);
        } else if (!ajouterAuRegistre(actuel, l, compteRendu)) {
            complet = false;
        }
    }
    if (enCaisse && changements.deduction != nullptr) {
        compteRendu.deduction =
            changements.deduction(seance.numClient[client], actuel.numClient, actuel.cagnotte,
                                  actuel.nb, changements.montant);
    }
    if (enCaisse && changements.credit != nullptr) {
        complet =
            crediterEnCaisse(seance.numClient[client], changements, actuel, compteRendu) && complet;
    }
    return complet;
}

} // namespace

int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, Empreinte* empreinte)
{
    return charger<FormatClients>(ColonnesClients{numClient, cagnotte, etat}, capacite, empreinte);
}

int sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                       std::span<const int> etat, int nb, const ChangementsRegistre& changements,
                       CompteRendu& compteRendu, TableClients* ecrite, Empreinte* empreinte,
                       const Verrou* tenu)
{
    ClientsLus seance{numClient, cagnotte, etat};
    nb = std::clamp(nb, 0, seance.hauteur());
    auto fusion = [&](TableClients& actuel, bool /*existe*/, bool& /*aConserver*/,
                      CompteRendu& cr) { return fusionner(seance, nb, changements, actuel, cr); };
    return sauvegarder<FormatClients>(fusion, compteRendu, ecrite, empreinte, tenu);
}

bool relire_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                    std::span<const int> etat, int nb, TableClients& vue, Empreinte& empreinte)
{
    ClientsLus inscriptions{numClient, cagnotte, etat};
    nb = std::clamp(nb, 0, inscriptions.hauteur());
    auto fusion = [&](TableClients& actuel, bool, bool&, CompteRendu& cr) {
        return fusionner(inscriptions, nb, ChangementsRegistre{}, actuel, cr);
    };
    return relire<FormatClients>(fusion, vue, empreinte);
}
