// Stockage : les tables d'articles et de clients, leurs recherches et leurs fichiers.
#pragma once

#include <algorithm>
#include <array>
#include <span>

constexpr int CAPACITE_TABLE = 100;
constexpr int ETAT_ACTIF = 0;
constexpr int ETAT_SUSPENDU = 1;

constexpr int INTROUVABLE = -1; // un indice qui n'est pas
constexpr int ECHEC_FICHIER =
    -1; // un nombre de lignes, ou un numéro, que le fichier n'a pas pu donner
constexpr int TABLE_PLEINE = -2;

// Ce qu'une sauvegarde a fait de son fichier.
enum class Enregistrement : unsigned char {
    Fait,
    Incomplet, // écrit, sans l'un des changements, que le compte rendu nomme
    Rate,      // resté tel quel ; le compte rendu dit pourquoi
    Intouche,  // rien ne le touchait : pas écrit
};

constexpr const char* CHEMIN_ARTICLES = "donnee/articles.txt";
constexpr const char* CHEMIN_CLIENTS = "donnee/client.txt";

using ColonneEntiers = std::array<int, CAPACITE_TABLE>;
using ColonneReels = std::array<float, CAPACITE_TABLE>;

struct TableArticles {
    ColonneEntiers ref{};
    ColonneReels poids{};
    ColonneReels volume{};
    ColonneReels prix{};
    int nb = 0;
};

struct TableClients {
    ColonneEntiers numClient{};
    ColonneReels cagnotte{};
    ColonneEntiers etat{};
    int nb = 0;
};

// Une ligne de chaque table, telle que le stockage la prend et la pose.
struct LigneArticle {
    int ref = 0;
    float poids = 0.0F;
    float volume = 0.0F;
    float prix = 0.0F;
};

struct LigneClient {
    int numClient = 0;
    float cagnotte = 0.0F;
    int etat = ETAT_ACTIF;
};

// Les colonnes d'une table vues ligne à ligne : ce qui copie ou déplace une ligne entière
// passe par elles, et n'a pas à nommer ses colonnes.
// Les colonnes du catalogue ; Entier et Reel sont const pour une vue en lecture seule.
template <typename Entier, typename Reel>
struct VueArticles {
    std::span<Entier> ref;
    std::span<Reel> poids;
    std::span<Reel> volume;
    std::span<Reel> prix;

    // Le nombre de lignes que toutes les colonnes ont.
    [[nodiscard]] int hauteur() const
    {
        return static_cast<int>(std::min({ref.size(), poids.size(), volume.size(), prix.size()}));
    }
    [[nodiscard]] LigneArticle ligne(int i) const { return {ref[i], poids[i], volume[i], prix[i]}; }
    void poser(int i, const LigneArticle& l) const
    {
        ref[i] = l.ref;
        poids[i] = l.poids;
        volume[i] = l.volume;
        prix[i] = l.prix;
    }
};

template <typename Entier, typename Reel>
struct VueClients {
    std::span<Entier> numClient;
    std::span<Reel> cagnotte;
    std::span<Entier> etat;

    [[nodiscard]] int hauteur() const
    {
        return static_cast<int>(std::min({numClient.size(), cagnotte.size(), etat.size()}));
    }
    [[nodiscard]] LigneClient ligne(int i) const { return {numClient[i], cagnotte[i], etat[i]}; }
    void poser(int i, const LigneClient& l) const
    {
        numClient[i] = l.numClient;
        cagnotte[i] = l.cagnotte;
        etat[i] = l.etat;
    }
};

using ColonnesArticles = VueArticles<int, float>;
using ArticlesLus = VueArticles<const int, const float>;
using ColonnesClients = VueClients<int, float>;
using ClientsLus = VueClients<const int, const float>;

inline ColonnesArticles colonnes(TableArticles& t)
{
    return {t.ref, t.poids, t.volume, t.prix};
}

inline ColonnesClients colonnes(TableClients& t)
{
    return {t.numClient, t.cagnotte, t.etat};
}

inline ArticlesLus colonnes(const TableArticles& t)
{
    return {t.ref, t.poids, t.volume, t.prix};
}

inline ClientsLus colonnes(const TableClients& t)
{
    return {t.numClient, t.cagnotte, t.etat};
}

// Les règles de chaque table, communes aux menus et aux sauvegardes. Les ajouts rendent 0,
// ou TABLE_PLEINE sans rien changer.
int ajouterLigneArticle(const ColonnesArticles& table, int& nb, int capacite,
                        const LigneArticle& ligne);
void retirerLigneArticle(const ColonnesArticles& table, int& nb, int index);
// Donne aux champs nommés (CHAMP_POIDS…, store/changements.hpp) de la ligne index les valeurs
// de nouvelle ; la référence et les autres champs restent.
void modifierChampsArticle(const ColonnesArticles& table, int index, const LigneArticle& nouvelle,
                           unsigned champs);
int ajouterLigneClient(const ColonnesClients& table, int& nb, int capacite,
                       const LigneClient& ligne);

// La règle de la cagnotte : ce qu'un crédit y ajoute, et ce que rend une déduction.
constexpr double TAUX_CAGNOTTE = 0.1;
enum class Deduction : unsigned char { PasDemandee, Faite, ClientAbsent, Insuffisante };

// Déduit montant de la cagnotte du client, sans rien afficher : rend Faite, ClientAbsent ou
// Insuffisante.
Deduction deduire_cagnotte(int numClient, std::span<const int> numClients,
                           std::span<float> cagnottes, int nbClients, float montant);
// La cagnotte après le crédit de TAUX_CAGNOTTE du montant : calcul en double, arrondi une
// seule fois en float. Faux quand le crédit ferait sortir des flottants une cagnotte qui y
// était.
bool cagnotte_creditee(float cagnotte, float montant, float& resultat);

// Ce qu'une sauvegarde a rencontré, rapporté une fois le verrou rendu, dans l'ordre.
enum class Incident {
    DejaInscrit,        // client inscrit entre-temps par une autre séance
    RegistrePlein,      // client qui n'a pas trouvé place
    CagnotteTropElevee, // fusion qui sortirait des flottants
    CataloguePlein,     // ajout rejoué sur un catalogue plein
    ArticleSupprime,    // modification d'un article supprimé entre-temps
};

constexpr int CAPACITE_INCIDENTS = 1000;

struct CompteRendu {
    const char* chemin = nullptr;
    std::array<Incident, CAPACITE_INCIDENTS> incident{};
    std::array<int, CAPACITE_INCIDENTS> numero{};
    int nb = 0;
    Deduction deduction = Deduction::PasDemandee;
    float credit = 0.0F;    // ce que le crédit de la caisse a ajouté à la cagnotte
    bool conserve = false;  // l'ancien contenu a été gardé en .bak
    int erreurVerrou = 0;   // errno : le fichier de verrou est là, sans s'ouvrir
    bool tropGrand = false; // le fichier, à copier, est trop grand pour l'être
    int erreur = 0;         // errno de l'échec, 0 si le fichier est écrit
};

// Ce qui distingue une version d'un fichier d'une autre : son inode, sa taille, sa date de
// modification. connue est faux pour un fichier absent.
struct Empreinte {
    unsigned long long appareil = 0;
    unsigned long long inode = 0;
    long long taille = 0;
    long long secondes = 0;
    long long nanosecondes = 0;
    bool connue = false;
};

// Le verrou des sauvegardes du dossier d'un fichier de données, qu'un appelant peut tenir le
// temps de plusieurs écritures (la caisse : le registre, puis sa commande) : pris par
// verrouillerDonnees, rendu par rendreVerrou ou, sur tous les chemins, par le destructeur.
struct Verrou {
    int fd = -1;
    unsigned long long appareil = 0; // le dossier verrouillé
    unsigned long long inode = 0;
    int erreurFichier = 0; // errno : le fichier de verrou est là, mais ne s'ouvre pas
    Verrou() = default;
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;
    ~Verrou();
};

// Prend le verrou du dossier du fichier de données chemin (liens suivis, donnee/ créé s'il
// manque), en attendant qu'il se libère. Faux, errno posé.
bool verrouillerDonnees(Verrou& verrou, const char* chemin);
void rendreVerrou(Verrou& verrou);

// Rendent le nombre de lignes lues, ou ECHEC_FICHIER si le fichier ne s'ouvre pas ;
// empreinte, si elle est donnée, reçoit celle du fichier lu.
int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, Empreinte* empreinte = nullptr);
int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, Empreinte* empreinte = nullptr);

// Quand le registre n'a plus l'empreinte donnée, le relit sans rien afficher, y ajoute les
// inscriptions en attente (les nb lignes des trois colonnes) qu'il n'a pas, et met le résultat
// dans vue avec la nouvelle empreinte. Rend vrai si vue a changé ; un fichier qui ne se lit
// pas la laisse.
bool relire_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                    std::span<const int> etat, int nb, TableClients& vue, Empreinte& empreinte);

void noterIncident(CompteRendu& compteRendu, Incident incident, int numero);
// Ajoute à cumul les incidents de compteRendu et sa copie .bak, pour les dire plus tard.
void cumulerCompteRendu(CompteRendu& cumul, const CompteRendu& compteRendu);

// Le compte rendu en deux temps, pour que la caisse glisse sa ligne entre les deux : ce
// que la fusion a rencontré, puis la copie .bak et l'échec éventuel de l'écriture.
void rapporterFusion(const CompteRendu& compteRendu);
void rapporterEcriture(const CompteRendu& compteRendu);

// Indice de la première des nb premières lignes égale à valeur, ou INTROUVABLE.
int trouver_index_article(int valeur, std::span<const int> colonne, int nb);
int trouver_index_client(int valeur, std::span<const int> colonne, int nb);

// Vrai s'il n'y a rien du nom de donnee dans le dossier courant.
bool dossierDonneesAbsent();
// Dit, sur la sortie d'erreur, qu'il n'y a pas de dossier donnee/ ici, s'il n'y en a pas.
void annoncerDossierAbsent();

// Sans rien afficher : 0 si le catalogue et le registre se lisent (ou n'existent pas encore,
// dans un magasin neuf) et si le journal des commandes peut recevoir une commande
// aujourd'hui (erreurDuJournal), sinon la raison (errno) pour le premier qui ne va pas, dont
// le chemin va dans chemin.
int erreurDeLecture(const char*& chemin);
// Sans rien afficher ni attendre le verrou : 0 si le journal des commandes suit sa tête et
// qu'aujourd'hui n'y est pas clos (ou s'il ne se lit pas : l'ajout le dira) ; EBADMSG s'il ne
// la suit pas, EDOM si aujourd'hui est clos (ou l'horloge revenue avant son dernier
// enregistrement).
int erreurDuJournal();
// Dit, sur la sortie d'erreur, qu'un journal ne suit pas sa tête et comment y remédier ;
// faux dans ce cas.
bool annoncerJournal();
// Sans rien écrire : 0 si une sauvegarde du registre et du journal des commandes a de quoi
// réussir (fichiers ouvrables en écriture, dossier où écrire, place sur le disque, journal qui
// peut recevoir une commande aujourd'hui), sinon la raison (errno), le chemin en cause dans
// chemin.
int erreurDEcriture(const char*& chemin);
