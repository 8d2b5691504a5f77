// Le journal des commandes : la ligne qu'un passage en caisse ajoute, ce qui n'en ajoute pas,
// la numérotation, les ajouts simultanés ou coupés, les échecs, et la liste du comptoir.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const Article A101 = {101, 1.5, 2, 25};
const Article A102 = {102, 0.5, 0.3, 4.1};
const std::string CATALOGUE = catalogue({A101, A102});
// Client 4, cagnotte 10 : 101 × 3 et 102 × 2, puis 5.00 déduits à la caisse.
const std::string ACHAT_4 = "4\n0\n100\n100\n2\n101\n3\n2\n102\n2\n9\n1\n5\n";
const std::string ENTETE_COMPTOIR =
    "     Réf.     Qté  Poids u. (kg)  Vol. u. (l)  P.U. (€)  Montant (€)\n";
// Les totaux d'une commande ou d'un jour, tels que le comptoir les écrit.
std::string totaux(const std::string& total, const std::string& deduit, const std::string& reste)
{
    return "Total : " + total + " € ; cagnotte déduite : " + deduit +
           " € ; à encaisser : " + reste + " €";
}
const std::string LIGNES_4 = " 4 2 83.20 8.32 5.00 101 3 1.50 2.00 25.00 102 2 0.50 0.30 4.10\n";
// Vrai pour une date telle que le journal l'écrit, à l'heure de Paris (hiver ou été).
bool dateDeParis(const std::string& d)
{
    const std::string forme = "0000-00-00T00:00:00+0";
    if (d.size() != 24 || !(d.ends_with("100") || d.ends_with("200"))) {
        return false;
    }
    for (std::size_t i = 0; i < forme.size(); ++i) {
        bool chiffre = d[i] >= '0' && d[i] <= '9';
        if (forme[i] == '0' ? !chiffre : d[i] != forme[i]) {
            return false;
        }
    }
    return true;
}

// Le journal sans sa chaîne, chaque date de la bonne forme remplacée par « DATE ».
std::string sansDates(const std::string& journal)
{
    std::istringstream lignes(sansChaine(journal));
    std::string resultat;
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        std::size_t espace = ligne.find(' ');
        if (espace != std::string::npos && dateDeParis(ligne.substr(espace + 1, 24))) {
            ligne.replace(espace + 1, 24, "DATE");
        }
        resultat += ligne + (lignes.eof() ? "" : "\n");
    }
    return resultat;
}

// Une commande du journal, datée du jour donné.
std::string commande(int numero, const std::string& jour, int client, const std::string& reste)
{
    return std::to_string(numero) + " " + jour + "T10:00:00+0100 " + std::to_string(client) + " " +
           reste + "\n";
}

class Commandes : public testing::Test {
  protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Paris", 1);
        dossier = nouveauDossier();
        poser("articles.txt", CATALOGUE);
        poser("client.txt", registre({{4, 10}, {5, 0}}));
    }
    void TearDown() override
    {
        unsetenv("TZ");
        fs::remove_all(dossier);
    }

    void poser(const char* nom, const std::string& contenu)
    {
        ecrireFichier(dossier / "donnee" / nom, contenu);
    }
    std::string contenu(const char* nom) { return lireFichier(dossier / "donnee" / nom); }

    // Une exécution du programme dans le dossier du test, entrée donnée d'avance.
    Issue executer(const std::string& entree, const Options& options = {})
    {
        Processus p = lancer(dossier, options);
        ecrire(p, entree);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }

    fs::path dossier;
};

// Un passage en caisse ajoute exactement sa ligne ; le registre est enregistré comme avant,
// et le dialogue d'une exécution ordinaire ne dit rien du journal.
TEST_F(Commandes, LePassageEnCaisseAjouteSaLigne)
{
    Issue i = executer("2\n" + ACHAT_4);
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_TRUE(i.sortie.ends_with(MENU + QUESTION_CAISSE + MONTANT + DEDUIT + AU_REVOIR));
    EXPECT_EQ(contenu("client.txt"), registre({{4, 13.32}, {5, 0}}));
    EXPECT_EQ(sansDates(contenu("commandes.txt")), PREMIERE_LIGNE_JOURNAL + "1 DATE" + LIGNES_4);
}

// Sous la règle du paiement, la commande ne crédite rien : elle le dit par son dernier mot,
// et le comptoir crédite ce qui est payé, quand il l'est.
TEST_F(Commandes, SousLaRegleDuPaiementLaCaisseNeCrediteRien)
{
    Issue i = executer(ACHAT_4, {.arguments = {"--client", "--cagnotte=paiement"}});
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(contenu("client.txt"), registre({{4, 5}, {5, 0}}));
    EXPECT_EQ(sansDates(contenu("commandes.txt")),
              PREMIERE_LIGNE_JOURNAL + "1 DATE 4 2 83.20 0.00 5.00 101 3 1.50 2.00 25.00 102 2 "
                                       "0.50 0.30 4.10 paiement\n");
}

// Une commande dont le registre ne peut pas s'écrire (un dossier à sa place, le temps de la
// caisse) est au journal avec les crédits de la séance, sans déduction ; la caisse suivante
// les porte au registre une fois, et le dit ; celle d'après, non.
TEST_F(Commandes, UnRegistreQuiNeSEcritPasRecoitLaCommandePlusTardUneFois)
{
    Processus p = lancer(dossier, {.arguments = {"--client"}});
    ecrire(p, ACHAT_4.substr(0, ACHAT_4.size() - 4));
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE)) << p.recu;
    fs::path registreCourant = dossier / "donnee" / "client.txt";
    fs::remove(registreCourant);
    fs::create_directory(registreCourant);
    ecrire(p, "1\n5\n");
    EXPECT_EQ(finir(p), 1);
    EXPECT_EQ(p.erreursRecues, "fopen: Is a directory\n");
    EXPECT_EQ(sansDates(contenu("commandes.txt")),
              PREMIERE_LIGNE_JOURNAL +
                  "1 DATE 4 2 83.20 8.32 0.00 101 3 1.50 2.00 25.00 102 2 0.50 0.30 4.10\n");
    fs::remove(registreCourant);
    poser("client.txt", registre({{4, 10}, {5, 0}}));
    const std::string sansAchat = "5\n0\n100\n100\n9\n0\n";
    Issue suivante = executer(sansAchat, {.arguments = {"--client"}});
    EXPECT_EQ(suivante.statut, 0);
    EXPECT_EQ(suivante.erreurs, "Commande n° 1 reprise : la cagnotte du client 4 passe de 10,00 à "
                                "18,32 dans donnee/client.txt.\n");
    EXPECT_EQ(contenu("client.txt"), registre({{4, 18.32F}, {5, 0}}));
    EXPECT_EQ(contenu("commandes.numero"), "1\n");
    Issue apres = executer(sansAchat, {.arguments = {"--client"}});
    EXPECT_EQ(apres.erreurs, "");
    EXPECT_EQ(contenu("client.txt"), registre({{4, 18.32F}, {5, 0}}));
}

// Une commande dont la ligne est restée coupée (une coupure en pleine écriture) n'est pas au
// journal : sa reprise, réservée avec son numéro, est oubliée, et le registre ne reçoit rien.
TEST_F(Commandes, LaRepriseDUneLigneCoupeeEstOubliee)
{
    poser("commandes.txt", commande(1, "2026-12-24", 5, "0 0.00 0.00 0.00") + "2 2026-12-25T09:");
    poser("commandes.numero", "2\n2 4 3.31999969 1 10 13.3199997\n");
    Issue i = executer("2\n5\n0\n100\n100\n9\n0\n");
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(contenu("client.txt"), registre({{4, 10}, {5, 0}}));
    EXPECT_EQ(contenu("commandes.numero"), "2\n");
}

// Rien n'est commandé sans le choix 9 sur un panier non vide ; les crédits, eux, sont
// enregistrés comme toujours.
struct CasSansCommande {
    const char* nom;
    std::string entree;
    std::string registre;
};

class SansCommande : public Commandes, public testing::WithParamInterface<CasSansCommande> {};

TEST_P(SansCommande, NAjouteRienAuJournal)
{
    Issue i = executer(GetParam().entree);
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(contenu("client.txt"), GetParam().registre);
    EXPECT_EQ(listerDossier(dossier / "donnee"),
              (std::vector<std::string>{"articles.txt", "client.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, SansCommande,
    testing::Values(CasSansCommande{"FinDeLEntree", "2\n4\n0\n100\n100\n2\n101\n1\n",
                                    registre({{4, 12.5}, {5, 0}})},
                    CasSansCommande{"PanierVide", "2\n4\n0\n100\n100\n2\n101\n1\n5\n9\n0\n",
                                    registre({{4, 12.5}, {5, 0}})},
                    CasSansCommande{"SeanceRefusee", "2\n7\n", registre({{4, 10}, {5, 0}})}),
    [](const auto& info) { return std::string(info.param.nom); });

// Le numéro suit la dernière ligne numérotée ; une dernière ligne coupée est retirée et la
// commande suivante prend sa place.
TEST_F(Commandes, LesNumerosSuiventEtUneLigneCoupeeEstRetiree)
{
    std::string avant = commande(41, "2026-12-24", 5, "0 0.00 0.00 0.00") + "note du comptoir\n";
    poser("commandes.txt", avant + "42 2026-12-25T09:");
    Issue i = executer("2\n" + ACHAT_4);
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(sansDates(contenu("commandes.txt")), sansDates(avant) + "42 DATE" + LIGNES_4);
}

// Un journal qui ne peut pas recevoir la commande : dit une fois, statut 1, le registre
// enregistré quand même et le journal laissé tel qu'il était.
struct CasJournalImpossible {
    const char* nom;
    bool dossier; // un dossier à la place du journal
    long limite;  // taille maximale d'un fichier écrit, -1 : aucune
    const char* raison;
};

class JournalImpossible : public Commandes,
                          public testing::WithParamInterface<CasJournalImpossible> {};

TEST_P(JournalImpossible, EstDitEtLeRegistreEstEnregistre)
{
    const CasJournalImpossible& cas = GetParam();
    std::string avant = commande(1, "2026-12-24", 5, "0 0.00 0.00 0.00");
    if (cas.dossier) {
        fs::create_directory(dossier / "donnee" / "commandes.txt");
    } else {
        poser("commandes.txt", avant);
    }
    Issue i = executer("2\n" + ACHAT_4, {.limiteFichier = cas.limite});
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs,
              commandeNonEnregistree(cas.raison, LIGNES_4.substr(1, LIGNES_4.size() - 2)));
    EXPECT_TRUE(i.sortie.ends_with(DEDUIT + AU_REVOIR));
    EXPECT_EQ(contenu("client.txt"), registre({{4, 13.32}, {5, 0}}));
    if (!cas.dossier) {
        EXPECT_EQ(contenu("commandes.txt"), avant);
        EXPECT_EQ(contenu("commandes.numero"), "1\n"); // le numéro réservé est rendu
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, JournalImpossible,
    testing::Values(CasJournalImpossible{"UnDossier", true, -1, "Is a directory"},
                    // quelques octets au-delà du journal : la ligne n'y tient pas
                    CasJournalImpossible{"DisquePlein", false, 60, "File too large"}),
    [](const auto& info) { return std::string(info.param.nom); });

// Trente passages en caisse à la fois : trente lignes entières, numérotées de 1 à 30 une
// fois chacune, chaque client une fois, chaque cagnotte juste.
TEST_F(Commandes, TrentePassagesEnCaisseEnsemble)
{
    std::vector<Client> clients;
    for (int c = 1; c <= 30; ++c) {
        clients.push_back({c, 0});
    }
    poser("client.txt", registre(clients));
    std::vector<Processus> processus;
    for (int c = 1; c <= 30; ++c) {
        processus.push_back(lancer(dossier));
        ecrire(processus.back(), "2\n" + std::to_string(c) + "\n0\n100\n100\n2\n101\n1\n9\n");
    }
    for (Processus& p : processus) {
        EXPECT_TRUE(attendre(p, QUESTION_CAISSE)) << p.recu;
    }
    for (Processus& p : processus) {
        ecrire(p, "0\n");
    }
    for (Processus& p : processus) {
        EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    }
    std::string tout = contenu("commandes.txt");
    ASSERT_TRUE(tout.starts_with(PREMIERE_LIGNE_JOURNAL)) << tout;
    std::istringstream journal(sansChaine(tout).substr(PREMIERE_LIGNE_JOURNAL.size()));
    std::set<int> numeros;
    std::set<int> vus;
    std::string ligne;
    while (std::getline(journal, ligne)) {
        int numero = 0;
        int client = 0;
        std::istringstream champs(sansDates(ligne));
        std::string date;
        std::string reste;
        champs >> numero >> date >> client;
        std::getline(champs, reste);
        EXPECT_EQ(date + reste, "DATE 1 25.00 2.50 0.00 101 1 1.50 2.00 25.00") << ligne;
        numeros.insert(numero);
        vus.insert(client);
    }
    EXPECT_EQ(numeros.size(), 30U);
    EXPECT_EQ(*numeros.begin(), 1);
    EXPECT_EQ(*numeros.rbegin(), 30);
    EXPECT_EQ(vus.size(), 30U);
    for (Client& c : clients) {
        c.cagnotte = 2.5;
    }
    EXPECT_EQ(contenu("client.txt"), registre(clients));
}

// Un passage en caisse tué avant chacun de ses appels d'écriture, sur un journal propre ou
// qui finit par une ligne coupée : le journal n'a jamais que des lignes entières (plus, au
// pire, la ligne coupée d'avant), jamais deux fois un numéro ni de trou, y compris après le
// passage suivant, et il se vérifie ; tué entre la réservation de son numéro et l'ajout, il
// laisse ce numéro à la caisse suivante.
class TueAChaqueAppel : public Commandes, public testing::WithParamInterface<std::string> {};

// Une caisse tuée avant chacun de ses appels système : le journal ne garde que des lignes
// entières, sans numéro répété ; le registre reçoit la commande que le journal a, une seule
// fois, au plus tard à la caisse suivante, qui le dit ; jamais celle qu'il n'a pas.
TEST_P(TueAChaqueAppel, LeJournalResteEntierEtLeRegistreLeSuit)
{
    const std::string jour = aujourdhui();
    std::string premiere =
        journalChaine({debutChaine(jour), "1 " + jour + "T09:00:00+0100 5 0 0.00 0.00 0.00"});
    std::string avant = premiere + GetParam();
    std::string deuxieme = sansDates(premiere) + "2 DATE" + LIGNES_4;
    const std::string reprise = "Commande n° 2 reprise : la cagnotte du client 4 passe "
                                "de 10,00 à 13,32 dans donnee/client.txt.\n";
    int arrets = 0;
    int reprises = 0;
    for (int n = 1; n < 60 && !HasFailure(); ++n) {
        poser("commandes.txt", avant);
        poser("client.txt", registre({{4, 10}, {5, 0}}));
        fs::remove(dossier / "donnee" / "commandes.numero");
        fs::remove(dossier / "commandes.tete");
        Processus p =
            lancer(dossier, {.environnement = avecCale({{"MAGASIN_ARRET", std::to_string(n)},
                                                        {"MAGASIN_ARRET_ECRITURES", "1"}})});
        ecrire(p, "2\n" + ACHAT_4);
        if (!attendreArret(p)) {
            EXPECT_EQ(finir(p), 0) << p.erreursRecues;
            EXPECT_EQ(sansDates(contenu("commandes.txt")), deuxieme);
            EXPECT_EQ(contenu("client.txt"), registre({{4, 13.32F}, {5, 0}}));
            EXPECT_EQ(contenu("commandes.numero"), "2\n");
            break;
        }
        ++arrets;
        kill(p.pid, SIGKILL);
        EXPECT_EQ(finir(p), 128 + SIGKILL);
        std::string tue = sansDates(contenu("commandes.txt"));
        EXPECT_TRUE(tue == sansDates(avant) || tue == sansDates(premiere) || tue == deuxieme)
            << "tué avant l'appel " << n << " :\n"
            << tue;
        Issue suivant = executer("2\n" + ACHAT_4);
        EXPECT_EQ(suivant.statut, 0) << suivant.erreurs;
        std::string attendu = tue == deuxieme ? deuxieme + "3 DATE" + LIGNES_4 : deuxieme;
        EXPECT_EQ(sansDates(contenu("commandes.txt")), attendu) << "tué avant l'appel " << n;
        Issue verification = executer("", {.arguments = {"--verifier"}});
        EXPECT_EQ(verification.statut, 0)
            << "tué avant l'appel " << n << " : " << verification.erreurs;
        float cagnotte = tue == deuxieme ? 16.64F : 13.32F;
        EXPECT_EQ(contenu("client.txt"), registre({{4, cagnotte}, {5, 0}}))
            << "tué avant l'appel " << n;
        EXPECT_TRUE(suivant.erreurs.empty() || (tue == deuxieme && suivant.erreurs == reprise))
            << "tué avant l'appel " << n << " : " << suivant.erreurs;
        reprises += suivant.erreurs == reprise ? 1 : 0;
    }
    // La ligne coupée retirée (ftruncate), le compteur et sa reprise (write, fsync), la
    // commande (write, fsync), la tête (write, fsync), le registre (write, fsync), la reprise
    // effacée (ftruncate).
    EXPECT_EQ(arrets, GetParam().empty() ? 9 : 10);
    EXPECT_GE(reprises, 2); // tuée après la commande, avant ou pendant le registre
}

INSTANTIATE_TEST_SUITE_P(Journaux, TueAChaqueAppel, testing::Values("", "2 2026-12-25T09:"),
                         [](const auto& info) {
                             return std::string(info.param.empty() ? "Propre" : "Coupe");
                         });

// La liste du comptoir : les commandes du jour demandé, dans l'ordre, puis le total du jour.
TEST_F(Commandes, LaListeDuJour)
{
    poser("commandes.txt",
          commande(1, "2026-12-24", 5, "0 0.00 0.00 0.00") +
              commande(2, "2026-12-25", 4,
                       "2 83.20 8.32 5.00 101 3 1.50 2.00 25.00 102 2 0.50 "
                       "0.30 4.10") +
              commande(3, "2026-12-25", 5, "1 -25.00 0.00 0.00 101 -1 1.50 2.00 25.00"));
    Issue i = executer("", {.arguments = {"--commandes", "--jour=2026-12-25"}});
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(i.sortie,
              "Commandes du 2026-12-25\n\n"
              "Commande n° 2, 10:00:00, client 4, reçue\n" +
                  ENTETE_COMPTOIR +
                  "      101       3           1,50         2,00     25,00        75,00\n"
                  "      102       2           0,50         0,30      4,10         8,20\n  " +
                  totaux("83,20", "5,00", "78,20") +
                  "\n\n"
                  "Commande n° 3, 10:00:00, client 5, reçue\n" +
                  ENTETE_COMPTOIR +
                  "      101      -1           1,50         2,00     25,00       -25,00\n  " +
                  totaux("-25,00", "0,00", "-25,00") +
                  "\n\n"
                  "2 commandes le 2026-12-25.\n" +
                  totaux("58,20", "5,00", "53,20") + ".\n");

    i = executer("", {.arguments = {"--commandes", "--jour", "2026-12-26"}});
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.sortie, "Commandes du 2026-12-26\n\nAucune commande le 2026-12-26.\n");
}

// Une ligne du jour abîmée est nommée, passée (elle seule), et le statut le dit ; une
// dernière ligne sans son saut de ligne est un ajout en cours, ni commande ni erreur.
struct CasIllisible {
    const char* nom;
    std::string journal;
    std::string erreurs;
    std::string bilan;
};

void PrintTo(const CasIllisible& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Illisible : public Commandes, public testing::WithParamInterface<CasIllisible> {};

TEST_P(Illisible, UneLigneAbimeeEstNommeeEtSeule)
{
    poser("commandes.txt", GetParam().journal);
    Issue i = executer("", {.arguments = {"--commandes", "--jour=2026-12-25"}});
    EXPECT_EQ(i.statut, GetParam().erreurs.empty() ? 0 : 1);
    EXPECT_EQ(i.erreurs, GetParam().erreurs);
    EXPECT_TRUE(i.sortie.ends_with(GetParam().bilan)) << i.sortie;
}

const std::string VIDE_1 = commande(1, "2026-12-25", 5, "0 0.00 0.00 0.00");
const std::string ACHAT_2 = commande(2, "2026-12-25", 4, LIGNES_4.substr(3, LIGNES_4.size() - 4));
const std::string UNE_VIDE = "1 commande le 2026-12-25.\n" + totaux("0,00", "0,00", "0,00") + ".\n";
const std::string UN_ACHAT =
    "1 commande le 2026-12-25.\n" + totaux("83,20", "5,00", "78,20") + ".\n";
std::string ligneIllisible(int n)
{
    return "magasin : donnee/commandes.txt, ligne " + std::to_string(n) +
           " : commande illisible, ignorée.\n";
}

INSTANTIATE_TEST_SUITE_P(
    Journal, Illisible,
    testing::Values(
        CasIllisible{"Retouchee", VIDE_1 + commande(2, "2026-12-25", 5, "1 0.00 x"),
                     ligneIllisible(2), UNE_VIDE},
        CasIllisible{"ChampApresLePanier",
                     VIDE_1 + commande(2, "2026-12-25", 5, "1 25.00 0.00 0.00 101 1 1 2 25 7"),
                     ligneIllisible(2), UNE_VIDE},
        CasIllisible{"OctetNul",
                     commande(1, "2026-12-25", 5, std::string("0 0.00\0 0.00 0.00", 17)) + ACHAT_2,
                     ligneIllisible(1), UN_ACHAT},
        CasIllisible{
            "AjoutEnCours", // plus court que la ligne d'avant
            VIDE_1 + ACHAT_2 + commande(3, "2026-12-25", 5, "0 0.00 0.00 0.00 ").substr(0, 40), "",
            "2 commandes le 2026-12-25.\n" + totaux("83,20", "5,00", "78,20") + ".\n"}),
    [](const testing::TestParamInfo<CasIllisible>& info) { return std::string(info.param.nom); });

// Un journal d'un format que ce programme ne connaît pas (celui d'une version plus récente)
// n'est ni complété, ni listé : la caisse dit sa commande non enregistrée, le comptoir le
// dit ; un journal au format 1, avec ou sans sa ligne d'en-tête, se liste.
TEST_F(Commandes, UnJournalDUnAutreFormatNEstNiCompleteNiListe)
{
    const std::string autre = "# magasin : journal des commandes, format 3\n" +
                              commande(1, "2026-12-25", 5, "0 0.00 0.00 0.00");
    poser("commandes.txt", autre);
    Issue caisse = executer("2\n" + ACHAT_4);
    EXPECT_EQ(caisse.statut, 1);
    EXPECT_EQ(caisse.erreurs,
              commandeNonEnregistree("format inconnu", LIGNES_4.substr(1, LIGNES_4.size() - 2)));
    EXPECT_EQ(contenu("commandes.txt"), autre);
    Issue liste = executer("", {.arguments = {"--commandes", "--jour=2026-12-25"}});
    EXPECT_EQ(liste.statut, 1);
    EXPECT_EQ(liste.erreurs, "magasin : donnee/commandes.txt : format inconnu (« # magasin : "
                             "journal des commandes, format 3 ») : ce programme lit les formats 1 "
                             "et 2 ; rien n'en est listé.\n");
    EXPECT_TRUE(liste.sortie.ends_with("Aucune commande le 2026-12-25.\n")) << liste.sortie;
    poser("commandes.txt", ENTETE_FORMAT_1 + commande(1, "2026-12-25", 5, "0 0.00 0.00 0.00"));
    liste = executer("", {.arguments = {"--commandes", "--jour=2026-12-25"}});
    EXPECT_EQ(liste.statut, 0);
    EXPECT_EQ(liste.erreurs, "");
    EXPECT_TRUE(liste.sortie.ends_with(UNE_VIDE)) << liste.sortie;
}

// Un panier plein (cent lignes) se liste comme les autres.
TEST_F(Commandes, UnPanierPleinSeListe)
{
    std::string lignes = "100 2500.00 0.00 0.00";
    for (int k = 0; k < 100; ++k) {
        lignes += " " + std::to_string(1000 + k) + " 1 1.00 1.00 25.00";
    }
    poser("commandes.txt", commande(1, "2026-12-25", 4, lignes));
    Issue i = executer("", {.arguments = {"--commandes", "--jour=2026-12-25"}});
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_NE(
        i.sortie.find("     1099       1           1,00         1,00     25,00        25,00\n"),
        std::string::npos);
    EXPECT_TRUE(i.sortie.ends_with("1 commande le 2026-12-25.\n" +
                                   totaux("2500,00", "0,00", "2500,00") + ".\n"))
        << i.sortie;
}

// Les options du comptoir ne vont avec aucune interface.
// Une date qui n'est pas au calendrier, et --suivre d'un autre jour qu'aujourd'hui (ce qui
// arrive au journal est d'aujourd'hui), sont refusés de même.
TEST_F(Commandes, OptionsRefusees)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--commandes", "--client"},
          {"--borne", "--commandes"},
          {"--suivre"},
          {"--commandes", "--jour=2026-02-30x"},
          {"--commandes", "--jour=2027-02-30"},
          {"--commandes", "--jour=2027-02-29"},
          {"--commandes", "--jour=2100-02-29"},
          {"--commandes", "--jour=2027-04-31"},
          {"--commandes", "--suivre", "--jour=2026-12-25"}}) {
        Issue i = executer("", {.arguments = arguments});
        EXPECT_EQ(i.statut, 2) << arguments.back();
        EXPECT_EQ(i.sortie, "") << arguments.back();
    }
    for (const char* jour : {"--jour=2028-02-29", "--jour=2000-02-29", "--jour=2027-12-31"}) {
        EXPECT_EQ(executer("", {.arguments = {"--commandes", jour}}).statut, 0) << jour;
    }
}

// Sans donnee/, il n'y a pas de journal à lire : c'est dit, statut 2, plutôt que « Aucune
// commande » (et --suivre n'attend pas sans fin).
TEST_F(Commandes, SansDossierDonneeRienALister)
{
    fs::remove_all(dossier / "donnee");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--commandes"}, {"--commandes", "--suivre"}}) {
        Issue i = executer("", {.arguments = arguments});
        EXPECT_EQ(i.statut, 2) << arguments.back();
        EXPECT_EQ(i.sortie, "");
        EXPECT_EQ(i.erreurs, "magasin : pas de dossier donnee/ ici : pas de journal des "
                             "commandes à lire (voir -C DOSSIER).\n");
    }
}

// --suivre voit la commande qu'une autre exécution passe, puis Ctrl-C le finit, statut 0.
TEST_F(Commandes, SuivreVoitLaCommandeSuivante)
{
    Processus comptoir = lancer(dossier, {.arguments = {"--commandes", "--suivre"}});
    ASSERT_TRUE(attendre(comptoir, "(Ctrl-C pour arrêter)…\n\n")) << comptoir.recu;
    Issue i = executer("2\n" + ACHAT_4);
    EXPECT_EQ(i.statut, 0);
    ASSERT_TRUE(attendre(comptoir, "à encaisser : 78,20 €\n\n")) << comptoir.recu;
    EXPECT_NE(comptoir.recu.find("Commande n° 1, "), std::string::npos);
    kill(comptoir.pid, SIGINT);
    EXPECT_EQ(finir(comptoir), 0);
}

// Une fin de journal de lignes vides ne retient pas la caisse, verrou tenu : le numéro
// suivant est trouvé en lisant par blocs (ligne par ligne, 16 Mio prenaient dix secondes),
// même quand la dernière ligne numérotée commence au bord d'un bloc ou le chevauche.
TEST_F(Commandes, UneFinDeLignesVidesNeRetientPasLaCaisse)
{
    const std::string septieme = commande(77, "2026-12-24", 5, "0 0.00 0.00 0.00");
    const std::size_t bloc = 64 * 1024;
    for (std::size_t vides : {std::size_t{16} << 20, bloc - septieme.size(),
                              bloc - septieme.size() + 1, bloc - septieme.size() - 1}) {
        fs::remove(dossier / "donnee" / "commandes.numero");
        fs::remove(dossier / "commandes.tete");
        poser("commandes.txt", "76" + septieme.substr(2) + septieme + std::string(vides, '\n'));
        auto debut = std::chrono::steady_clock::now();
        Issue i = executer("2\n" + ACHAT_4);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, 3s) << vides;
        EXPECT_EQ(i.statut, 0) << i.erreurs;
        std::string journal = contenu("commandes.txt");
        ASSERT_GT(journal.size(), vides);
        EXPECT_EQ(sansDates(journal.substr(journal.find_last_of('\n', journal.size() - 2) + 1)),
                  "78 DATE" + LIGNES_4)
            << vides;
    }
}

// Un journal d'avant la chaîne la reçoit à sa suite, numérotée après son dernier numéro et
// celui du compteur. Déplacé (l'ancienne archive par mv), il n'est pas recommencé : rien n'est
// ajouté, pas même un journal vide, jusqu'à ce que la perte soit acceptée ; la numérotation
// continue alors après la tête, jamais deux fois le même numéro au comptoir.
TEST_F(Commandes, UnJournalDeplaceNEstPasRecommence)
{
    const std::string ancien = commande(41, "2026-12-24", 5, "0 0.00 0.00 0.00");
    poser("commandes.txt", ancien);
    poser("commandes.numero", "45\n");
    EXPECT_EQ(executer("2\n" + ACHAT_4).statut, 0);
    EXPECT_EQ(sansDates(contenu("commandes.txt")), sansDates(ancien) + "46 DATE" + LIGNES_4);
    fs::rename(dossier / "donnee" / "commandes.txt", dossier / "archive.txt");
    Issue refus = executer("2\n" + ACHAT_4);
    EXPECT_EQ(refus.statut, 1);
    EXPECT_TRUE(refus.erreurs.starts_with("magasin : donnee/commandes.txt ne finit pas comme "
                                          "commandes.tete le dit (commande n° 46, empreinte "))
        << refus.erreurs;
    EXPECT_TRUE(refus.erreurs.ends_with(commandeNonEnregistree(
        "journal qui ne suit pas sa tête, ou ne se vérifie pas (magasin --verifier)",
        LIGNES_4.substr(1, LIGNES_4.size() - 2))))
        << refus.erreurs;
    EXPECT_FALSE(fs::exists(dossier / "donnee" / "commandes.txt"));
    Issue reprise = executer("", {.arguments = {"--reprendre"}});
    EXPECT_EQ(reprise.statut, 0) << reprise.erreurs;
    EXPECT_TRUE(reprise.sortie.starts_with("Perte acceptée : les numéros 1 à 46 manquent au "
                                           "journal, qui ne finissait plus par l'empreinte "))
        << reprise.sortie;
    EXPECT_EQ(executer("2\n" + ACHAT_4).statut, 0);
    std::string journal = sansDates(contenu("commandes.txt"));
    EXPECT_TRUE(journal.ends_with("\n47 DATE" + LIGNES_4)) << journal;
    EXPECT_EQ(executer("", {.arguments = {"--verifier"}}).statut, 0);
}

// --suivre : une ligne vue à moitié écrite n'est listée qu'entière ; un journal archivé
// (renommé) puis recréé est suivi depuis son début ; un journal qui est un lien vers un autre
// dossier, qu'inotify sur donnee/ ne voit pas changer, l'est au regard de chaque seconde.
TEST_F(Commandes, SuivreVoitLesLignesEntieresDeChaqueJournal)
{
    fs::path ailleurs = dossier / "ailleurs";
    fs::create_directory(ailleurs);
    ecrireFichier(ailleurs / "commandes.txt", "");
    fs::create_symlink(ailleurs / "commandes.txt", dossier / "donnee" / "commandes.txt");
    Processus comptoir = lancer(dossier, {.arguments = {"--commandes", "--suivre"}});
    ASSERT_TRUE(attendre(comptoir, "(Ctrl-C pour arrêter)…\n\n")) << comptoir.recu;
    const std::string premiere = commande(1, "2026-12-25", 5, "0 0.00 0.00 0.00");
    ecrireFichier(ailleurs / "commandes.txt", premiere.substr(0, 20));
    std::this_thread::sleep_for(1500ms); // plus que le regard d'une seconde
    EXPECT_EQ(comptoir.recu.find("Commande n° 1"), std::string::npos) << comptoir.recu;
    ecrireFichier(ailleurs / "commandes.txt", premiere);
    EXPECT_TRUE(attendre(comptoir, "Commande n° 1, 10:00:00, client 5, reçue\n" + ENTETE_COMPTOIR +
                                       "  " + totaux("0,00", "0,00", "0,00") + "\n\n"))
        << comptoir.recu;
    fs::rename(ailleurs / "commandes.txt", ailleurs / "archive.txt");
    ecrireFichier(ailleurs / "commandes.txt", commande(2, "2026-12-25", 4, "0 0.00 0.00 0.00") +
                                                  commande(3, "2026-12-25", 5, "0 0.00 0.00 0.00"));
    EXPECT_TRUE(attendre(comptoir, "Commande n° 3, 10:00:00, client 5, reçue\n" + ENTETE_COMPTOIR +
                                       "  " + totaux("0,00", "0,00", "0,00") + "\n\n"))
        << comptoir.recu;
    EXPECT_NE(comptoir.recu.find("Commande n° 2, 10:00:00, client 4, reçue\n"), std::string::npos)
        << comptoir.recu;
    kill(comptoir.pid, SIGINT);
    EXPECT_EQ(finir(comptoir), 0);
    EXPECT_EQ(comptoir.erreursRecues, "");
}

// --commandes dont la sortie n'a plus de lecteur : dit, statut 1, jamais tué en silence par
// SIGPIPE.
TEST_F(Commandes, UneListeSansLecteurLeDit)
{
    std::string journal;
    for (int n = 1; n <= 2000; ++n) { // bien plus qu'un tube n'en tient
        journal += commande(n, "2026-12-25", 4, LIGNES_4.substr(3, LIGNES_4.size() - 4));
    }
    poser("commandes.txt", journal);
    Processus p = lancer(dossier, {.arguments = {"--commandes", "--jour=2026-12-25"}});
    close(p.sortie);
    p.sortie = -1;
    EXPECT_EQ(finir(p), 1);
    EXPECT_EQ(p.erreursRecues, "magasin : erreur d'écriture : Broken pipe\n");
}

// SIGTERM (un écran lancé par un gestionnaire de services) finit --suivre comme Ctrl-C.
TEST_F(Commandes, SuivreFinitSurSigterm)
{
    Processus comptoir = lancer(dossier, {.arguments = {"--commandes", "--suivre"}});
    ASSERT_TRUE(attendre(comptoir, "(Ctrl-C pour arrêter)…\n\n")) << comptoir.recu;
    kill(comptoir.pid, SIGTERM);
    EXPECT_EQ(finir(comptoir), 0);
    EXPECT_EQ(comptoir.erreursRecues, "");
}

// Un journal vidé puis réécrit sur place (archive par copie et troncature, copie remise
// par-dessus) est relu depuis son début, en le disant : aucune commande n'est perdue.
TEST_F(Commandes, SuivreRelitUnJournalRaccourci)
{
    poser("commandes.txt", "");
    Processus comptoir = lancer(dossier, {.arguments = {"--commandes", "--suivre"}});
    ASSERT_TRUE(attendre(comptoir, "(Ctrl-C pour arrêter)…\n\n")) << comptoir.recu;
    poser("commandes.txt", commande(1, "2026-12-25", 4, LIGNES_4.substr(3, LIGNES_4.size() - 4)) +
                               commande(2, "2026-12-25", 5, "0 0.00 0.00 0.00"));
    ASSERT_TRUE(attendre(comptoir, "Commande n° 2, 10:00:00, client 5, reçue\n" + ENTETE_COMPTOIR +
                                       "  " + totaux("0,00", "0,00", "0,00") + "\n\n"))
        << comptoir.recu;
    poser("commandes.txt", commande(3, "2026-12-26", 5, "0 0.00 0.00 0.00")); // même inode
    EXPECT_TRUE(attendre(comptoir, "Journal des commandes raccourci : il est relu depuis son "
                                   "début.\n\nCommande n° 3, 10:00:00, client 5, reçue\n" +
                                       ENTETE_COMPTOIR + "  " + totaux("0,00", "0,00", "0,00") +
                                       "\n\n"))
        << comptoir.recu;
    kill(comptoir.pid, SIGINT);
    EXPECT_EQ(finir(comptoir), 0);
}

// Une sortie dont le lecteur est parti (un tube vers head, un écran fermé) finit --suivre,
// même sans nouvelle commande à écrire, en le disant, statut 1.
TEST_F(Commandes, SuivreFinitQuandSaSortieSeFerme)
{
    Processus comptoir = lancer(dossier, {.arguments = {"--commandes", "--suivre"}});
    ASSERT_TRUE(attendre(comptoir, "(Ctrl-C pour arrêter)…\n\n")) << comptoir.recu;
    close(comptoir.sortie);
    comptoir.sortie = -1;
    EXPECT_EQ(finir(comptoir, 3s), 1);
    EXPECT_EQ(comptoir.erreursRecues, "magasin : erreur d'écriture : Broken pipe\n");
}

} // namespace

namespace {

// Une caisse arrêtée juste avant d'écrire sa commande tient encore le verrou du registre :
// une autre caisse attend, puis prend le numéro suivant ; jamais deux fois le même.
TEST_F(Commandes, LeNumeroEstPrisSousLeVerrouDuRegistre)
{
    poser("commandes.txt", commande(1, "2026-12-24", 5, "0 0.00 0.00 0.00"));
    // Avant son troisième appel : après le registre (fsync, fsync du dossier), l'écriture.
    Processus a =
        lancer(dossier, {.environnement =
                             avecCale({{"MAGASIN_ARRET", "3"}, {"MAGASIN_ARRET_ECRITURES", "1"}})});
    ecrire(a, "2\n" + ACHAT_4);
    ASSERT_TRUE(attendreArret(a));
    Processus b = lancer(dossier);
    ecrire(b, "2\n5\n0\n100\n100\n2\n101\n1\n9\n0\n");
    fermerEntree(b);
    EXPECT_FALSE(attendreFin(b, 500ms)) << b.recu;
    kill(a.pid, SIGCONT);
    EXPECT_EQ(finir(a), 0) << a.erreursRecues;
    EXPECT_EQ(finir(b), 0) << b.erreursRecues;
    std::string journal = sansDates(contenu("commandes.txt"));
    EXPECT_NE(journal.find("\n2 DATE" + LIGNES_4), std::string::npos) << journal;
    EXPECT_NE(journal.find("\n3 DATE 5 1 25.00 "), std::string::npos) << journal;
}

} // namespace
