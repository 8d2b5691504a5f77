// Les changements du magasin comme des valeurs : ce qu'une caisse ou un bureau demande, et
// la seule fonction qui les applique aux fichiers, sous le verrou, dans un ordre fixe.
#pragma once

#include "store/commandes.hpp"
#include "store/store.hpp"

#include <array>
#include <span>

// Ce qu'un changement fait ; il ne nomme que ce qu'il change, jamais une ligne vue plus tôt.
enum class Genre : unsigned char {
    ArticleAjoute,    // article : la ligne entière
    ArticleRetire,    // numero : la référence
    ArticleModifie,   // numero : la référence ; champs : ceux que article donne
    ClientInscrit,    // client : la ligne entière
    CagnotteChangee,  // numero : le client ; de avant (vue par la séance) à apres, fusionné
    CagnotteDebitee,  // numero : le client ; montant, si sa cagnotte le couvre
    CagnotteCreditee, // numero : le client ; TAUX_CAGNOTTE de montant moins le débit fait
};

// Les genres selon le fichier qu'ils touchent.
constexpr bool surUneCagnotte(Genre g)
{
    return g == Genre::CagnotteChangee || g == Genre::CagnotteDebitee ||
           g == Genre::CagnotteCreditee;
}
constexpr bool surLeRegistre(Genre g)
{
    return g == Genre::ClientInscrit || surUneCagnotte(g);
}
constexpr bool surLeCatalogue(Genre g)
{
    return !surLeRegistre(g);
}

// Les champs d'un article qu'une modification nomme.
constexpr unsigned CHAMP_POIDS = 1U;
constexpr unsigned CHAMP_VOLUME = 2U;
constexpr unsigned CHAMP_PRIX = 4U;

struct Changement {
    Genre genre = Genre::ArticleAjoute;
    int numero = 0;
    LigneArticle article{};
    unsigned champs = 0;
    LigneClient client{}; // aussi, pour CagnotteChangee, la ligne d'un client disparu
    float avant = 0.0F;
    float apres = 0.0F;
    float montant = 0.0F;
};

constexpr int CAPACITE_CHANGEMENTS = 1000;

// Une liste de changements, dans l'ordre où ils ont été décidés.
struct Changements {
    std::array<Changement, CAPACITE_CHANGEMENTS> liste{};
    int nb = 0;
    bool deborde = false; // plus de changements que la liste n'en tient
};

void noterChangement(Changements& changements, const Changement& changement);
// Vrai si l'un des changements est d'un genre que retient garde.
bool contient(const Changements& changements, bool (*garde)(Genre));

// Ce qu'un changement n'a pas pu faire, rendu changement par changement.
enum class Refus : unsigned char {
    Aucun,
    NonTente,           // son fichier n'a pas pu être écrit
    DejaInscrit,        // client inscrit entre-temps par une autre séance
    RegistrePlein,      // client qui n'a pas trouvé place
    CagnotteTropElevee, // somme qui sortirait des flottants
    CagnotteInsuffisante,
    ClientAbsent,
    CataloguePlein,  // ajout sur un catalogue plein
    ArticleSupprime, // modification d'un article supprimé entre-temps
};

// Ce que l'appelant demande en plus de ses changements.
struct Demande {
    // Le catalogue tel que la séance le voit : le catalogue est écrit, et c'est cette table qui
    // l'est si le fichier a disparu ou si la liste a débordé.
    const TableArticles* catalogue = nullptr;
    bool registre = false; // le registre est écrit même sans changement
    // La commande de la caisse : mise au journal avant le registre, avec le crédit et la
    // déduction qu'elle porte, que le registre reçoit maintenant ou à la prochaine exécution.
    Commande* commande = nullptr;
};

// Ce que l'application a fait, fichier par fichier et changement par changement.
struct Bilan {
    std::array<Refus, CAPACITE_CHANGEMENTS> refus{};
    Enregistrement issueRegistre = Enregistrement::Intouche;
    CompteRendu registre;
    TableClients clients; // le registre écrit, et son empreinte
    Empreinte vueClients;
    Enregistrement issueCatalogue = Enregistrement::Intouche;
    CompteRendu catalogue;
    TableArticles articles;
    Empreinte vueArticles;
    int numero = 0;         // celui de la commande, ou ECHEC_FICHIER
    int erreurCommande = 0; // errno de l'échec de la commande
};

// Prend le verrou des données, finit d'abord ce qu'une commande précédente n'a pas porté au
// registre (en le disant sur la sortie d'erreur), puis, relus les fichiers : la commande au
// journal, le registre, le catalogue. Chaque changement est vérifié contre ce qui est trouvé ;
// ce qui n'a pas pu se faire est dans bilan.refus et les comptes rendus, à dire ensuite (rien
// d'autre n'est affiché).
void appliquer(const Changements& changements, const Demande& demande, Bilan& bilan);

// Les sauvegardes du bureau, par appliquer : le catalogue de la séance (ses colonnes, nb
// lignes) avec les changements en attente ; le registre avec les inscriptions (les nb lignes
// des trois colonnes). Rendent ce que la sauvegarde a fait ; le reste est dans bilan.
Enregistrement sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                                 std::span<const float> volume, std::span<const float> prix, int nb,
                                 const Changements& attente, Bilan& bilan);
Enregistrement sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                                  std::span<const int> etat, int nb, Bilan& bilan);

// Quand le fichier n'a plus l'empreinte donnée, le relit sans rien afficher, y porte les
// changements en attente comme une sauvegarde le ferait, et met le résultat dans vue avec la
// nouvelle empreinte. Rend vrai si vue a changé ; un fichier qui ne se lit pas la laisse.
bool relireArticles(const Changements& attente, TableArticles& vue, Empreinte& empreinte);
