// La borne (--borne) : un client après l'autre dans une même exécution, sur un vrai
// terminal (le programme en est le meneur de session, pour que Ctrl-C soit le signal du
// terminal lui-même) et sur des tubes.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string EFFACER = "\033[H\033[2J\033[3J";
const std::string OUVRIR = "0\n100\n100\n"; // pas de budget, 100 litres, 100 kg
const std::string ACHAT = "2\n10\n1\n";     // un article à 10 : un crédit de 1
const std::string HORS_SERVICE = "\nBorne hors service : adressez-vous au comptoir.\n";
const std::string CODE = "Entrez votre code : ";

// Le contrôle de flux (IXON) du terminal de la borne, lu de son côté esclave.
tcflag_t controleDeFlux(const Processus& p)
{
    int terminal = open(ptsname(p.entree), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios reglages{};
    bool lu = terminal >= 0 && tcgetattr(terminal, &reglages) == 0;
    if (terminal >= 0) {
        close(terminal);
    }
    return lu ? (reglages.c_iflag & IXON) : 0xFFFF;
}

// Le temps CPU (utilisateur et système) que le programme a consommé jusqu'ici, en secondes.
double tempsCpu(const Processus& p)
{
    std::string stat = lireFichier("/proc/" + std::to_string(p.pid) + "/stat");
    std::istringstream champs(stat.substr(stat.rfind(')') + 2));
    std::string champ;
    long tics = 0;
    for (int i = 3; i <= 15 && champs >> champ; ++i) {
        if (i >= 14) {
            tics += std::stol(champ);
        }
    }
    return static_cast<double>(tics) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Borne : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        ecrireFichier(dossier / "donnee" / "articles.txt", catalogue({{10, 1, 1, 10}}));
        ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 0}, {2, 0}}));
    }
    void TearDown() override { fs::remove_all(dossier); }

    std::string registre() { return lireFichier(dossier / "donnee" / "client.txt"); }

    Processus borne(bool terminal, std::vector<std::string> arguments = {"--inactivite=0"})
    {
        arguments.insert(arguments.begin(), "--borne");
        return lancer(dossier, {.arguments = arguments, .terminal = terminal});
    }

    // Un nouveau code pour le client, donné par le bureau (magasin --code) : les six chiffres
    // qu'il affiche une fois.
    std::string donnerCode(int client)
    {
        Processus p = lancer(dossier, {.arguments = {"--code", std::to_string(client)}});
        EXPECT_EQ(finir(p), 0) << p.erreursRecues;
        std::string debut = "Code du client " + std::to_string(client) + " : ";
        std::size_t i = p.recu.find(debut);
        return i == std::string::npos ? "" : p.recu.substr(i + debut.size(), 6);
    }

    // La borne sert de nouveau : le client suivant (2) ouvre sa séance ; puis SIGTERM la
    // finit, avec le statut 0.
    void servirLeSuivantPuisArreter(Processus& p)
    {
        ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
        ecrire(p, "2\n" + OUVRIR);
        ASSERT_TRUE(attendre(p, MENU)) << p.recu;
        kill(p.pid, SIGTERM);
        EXPECT_EQ(finir(p), 0);
    }

    fs::path dossier;
};

// Ctrl-C, Ctrl-\ et Ctrl-Z, à la question du numéro comme au milieu d'une séance : la borne
// continue, la séance aussi, et son crédit est enregistré.
TEST_F(Borne, LeClavierNePeutPasLaQuitter)
{
    Processus p = borne(true);
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    for (const char* touche : {"\x03", "\x1c", "\x1a"}) {
        ecrire(p, touche);
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(enVie(p)) << "touche " << static_cast<int>(touche[0]);
        EXPECT_FALSE(estArrete(p)) << "touche " << static_cast<int>(touche[0]);
    }
    ecrire(p, "1\n" + OUVRIR);
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    for (const char* touche : {"\x03", "\x1c", "\x1a"}) {
        ecrire(p, touche);
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(enVie(p));
        EXPECT_FALSE(estArrete(p));
    }
    ecrire(p, ACHAT + "9\n0\n");
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE + commandeABorne(1, "10,00 €", "1,00 €") + AU_REVOIR))
        << p.recu;
    EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}}));
    EXPECT_TRUE(sansChaine(lireFichier(dossier / "donnee" / "commandes.txt"))
                    .starts_with(PREMIERE_LIGNE_JOURNAL + "1 "));
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

// Entre deux clients, sur un terminal : les dernières lignes restent cinq secondes, ce qui a
// été tapé entre-temps est jeté, puis l'écran et son historique sont effacés.
TEST_F(Borne, EcranEffaceEtPauseEntreDeuxClients)
{
    Processus p = borne(true);
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    EXPECT_EQ(p.recu, EFFACER + NUMERO);
    ecrire(p, "1\n" + OUVRIR + "9\n0\n");
    ASSERT_TRUE(attendre(p, AU_REVOIR)) << p.recu;
    auto fin = std::chrono::steady_clock::now();
    ecrire(p, "2\n"); // tapé d'avance par le client qui s'en va
    std::size_t avant = p.recu.size();
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    EXPECT_GE(std::chrono::steady_clock::now() - fin, 4500ms);
    EXPECT_EQ(p.recu.substr(avant), EFFACER + NUMERO);
    std::this_thread::sleep_for(300ms);
    ecrire(p, "2\n" + OUVRIR);
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    EXPECT_TRUE(p.recu.substr(avant).starts_with(
        EFFACER + NUMERO +
        "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : "
        "Veuillez saisir la taille disponible du véhicule (en litres) : "
        "Veuillez saisir la charge maximale autorisée (en kg) : \n+-------------+\n"))
        << p.recu.substr(avant);
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

// Ctrl-D finit la séance comme aujourd'hui (passage en caisse sans déduction, crédit
// enregistré) ; le terminal est toujours là, le client suivant vient.
TEST_F(Borne, CtrlDFinitLaSeancePuisLeClientSuivantVient)
{
    Processus p = borne(true);
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    ecrire(p, "\x04");
    ASSERT_TRUE(attendre(p, MENU + "\n" + PAS_COMMANDE + AU_REVOIR)) << p.recu;
    EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}}));
    servirLeSuivantPuisArreter(p);
}

// Un terminal qui raccroche (SIGHUP, ou lectures en erreur quand SIGHUP est ignoré) : la
// séance est enregistrée et l'exécution finit, sans tourner à vide. La sortie ne pouvant
// plus s'écrire, le statut le dit.
TEST_F(Borne, UnTerminalQuiRaccrocheFinitLExecution)
{
    for (bool hupIgnore : {false, true}) {
        ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 0}, {2, 0}}));
        Processus p = lancer(
            dossier,
            {.hupIgnore = hupIgnore, .arguments = {"--borne", "--inactivite=0"}, .terminal = true});
        ecrire(p, "1\n" + OUVRIR + ACHAT);
        ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
        fermerEntree(p);
        close(p.sortie);
        p.sortie = -1;
        auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(finir(p, 5s), 1) << hupIgnore;
        EXPECT_LT(std::chrono::steady_clock::now() - debut, 3s);
        EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}})) << hupIgnore;
    }
}

// Une séance ouverte restée sans saisie finit comme à la fin de l'entrée, après l'avoir dit ;
// la question du numéro, elle, attend sans limite.
TEST_F(Borne, UneSeanceSansSaisieEstFermee)
{
    Processus p = borne(false, {"--inactivite=2"});
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    auto debut = std::chrono::steady_clock::now();
    ASSERT_TRUE(attendre(p, MENU + "\nSéance fermée : aucune saisie depuis 2 secondes.\n" +
                                PAS_COMMANDE + AU_REVOIR + NUMERO))
        << p.recu;
    EXPECT_GE(std::chrono::steady_clock::now() - debut, 1900ms);
    EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}}));
    EXPECT_FALSE(fs::exists(dossier / "donnee" / "commandes.txt")); // un panier abandonné
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(p.recu.ends_with(AU_REVOIR + NUMERO));
    EXPECT_TRUE(enVie(p));
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(AU_REVOIR + NUMERO)) << p.recu;
}

// La limite d'inactivité compte depuis la dernière saisie, pas depuis l'ouverture de la
// séance : un client qui tape toutes les 1,2 secondes garde sa séance de 2 secondes.
TEST_F(Borne, LInactiviteCompteDepuisLaDerniereSaisie)
{
    Processus p = borne(false, {"--inactivite=2"});
    ecrire(p, "1\n" + OUVRIR);
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(1200ms);
        ecrire(p, "1\n");
    }
    auto derniere = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        attendre(p, "Séance fermée : aucune saisie depuis 2 secondes.\n" + AU_REVOIR + NUMERO))
        << p.recu;
    EXPECT_GE(std::chrono::steady_clock::now() - derniere, 1900ms);
    EXPECT_EQ(p.recu.find("Séance fermée"), p.recu.rfind("Séance fermée")) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

// SIGTERM finit la séance comme la fin de l'entrée, crédit enregistré, puis l'exécution,
// tout de suite.
TEST_F(Borne, SigTermFinitLaSeanceEtLExecution)
{
    Processus p = borne(false);
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    kill(p.pid, SIGTERM);
    ASSERT_TRUE(attendreFin(p, 3s)) << p.recu;
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(MENU + PAS_COMMANDE + AU_REVOIR)) << p.recu;
    EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}}));
}

// Sur des tubes, les séances se suivent aussitôt, sans rien effacer ; à la fin de l'entrée,
// l'exécution s'arrête.
TEST_F(Borne, TroisClientsSurUnTube)
{
    Processus p = borne(false);
    std::string client = OUVRIR + ACHAT + "9\n0\n";
    ecrire(p, "1\n" + client + "2\n" + client + "1\n" + client);
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(registre(), ::registre({{1, 2.00}, {2, 1.00}}));
    EXPECT_EQ(p.recu.find(EFFACER), std::string::npos);
    std::size_t seances = 0;
    for (std::size_t i = p.recu.find(AU_REVOIR + NUMERO); i != std::string::npos;
         i = p.recu.find(AU_REVOIR + NUMERO, i + 1)) {
        ++seances;
    }
    EXPECT_EQ(seances, 3U);
    EXPECT_TRUE(p.recu.starts_with(NUMERO));
    EXPECT_EQ(p.erreursRecues, "");
}

// Chaque séance lit les fichiers une fois le numéro tapé : un client inscrit par le bureau
// pendant la séance d'un autre est là pour la suivante. Un passage en caisse qui ne peut
// pas s'enregistrer est dit au client en français, et la borne reste hors service jusqu'à
// ce que le registre puisse de nouveau s'écrire ; l'exécution finit avec le statut 1.
TEST_F(Borne, UneCaisseRateeEstDiteEtMetLaBorneHorsService)
{
    Processus p = borne(false);
    ecrire(p, "1\n" + OUVRIR + ACHAT + "9\n");
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE)) << p.recu;
    Processus bureau = lancer(dossier);
    ecrire(bureau, "1\n8\n7\n9\n");
    EXPECT_EQ(finir(bureau), 0);
    ecrire(p, "0\n7\n" + OUVRIR + ACHAT + "9\n");
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE, 2)) << p.recu;
    fs::path registre = dossier / "donnee" / "client.txt";
    std::string avant = lireFichier(registre);
    fs::remove(registre);
    fs::create_directory(registre);
    ecrire(p, "0\n");
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE +
                                "Votre cagnotte n'a pas pu être mise à jour : adressez-vous "
                                "au comptoir.\n" +
                                commandeABorne(2, "10,00 €", "1,00 €") + AU_REVOIR + HORS_SERVICE))
        << p.recu;
    EXPECT_TRUE(attendreErreurs(p, "hors service")) << p.erreursRecues;
    fs::remove(registre);
    ecrireFichier(registre, avant);
    ASSERT_TRUE(attendre(p, HORS_SERVICE + NUMERO)) << p.recu;
    fermerEntree(p);
    EXPECT_EQ(finir(p), 1);
    EXPECT_EQ(p.erreursRecues, "fopen: Is a directory\n"
                               "magasin : borne hors service : donnee/client.txt : Is a "
                               "directory\n"
                               "magasin : borne de nouveau en service.\n");
    EXPECT_EQ(p.recu.find("Client non trouvé"), std::string::npos) << p.recu;
}

// Un journal des commandes qui ne peut pas s'écrire (un dossier à sa place) : la commande
// est dite non enregistrée au client, et la borne reste hors service, au-delà de ses essais
// de cinq secondes, tant que le journal ne peut pas s'écrire ; puis elle sert de nouveau.
TEST_F(Borne, UnJournalQuiNeSEcritPasMetLaBorneHorsService)
{
    fs::path journal = dossier / "donnee" / "commandes.txt";
    fs::create_directory(journal);
    Processus p = borne(false);
    ecrire(p, "1\n" + OUVRIR + ACHAT + "9\n0\n");
    ASSERT_TRUE(attendre(p, "Votre commande n'a pas pu être enregistrée : adressez-vous au "
                            "comptoir.\n" +
                                AU_REVOIR + HORS_SERVICE))
        << p.recu;
    std::this_thread::sleep_for(6s);
    EXPECT_TRUE(p.recu.ends_with(HORS_SERVICE)) << p.recu; // pas de retour à l'heure seule
    fs::remove(journal);
    ASSERT_TRUE(attendre(p, HORS_SERVICE + NUMERO)) << p.recu;
    fermerEntree(p);
    EXPECT_EQ(finir(p), 1);
    EXPECT_EQ(p.erreursRecues,
              commandeNonEnregistree("Is a directory", "1 1 10.00 1.00 0.00 10 1 1.00 1.00 10.00") +
                  "magasin : borne hors service : donnee/commandes.txt : Is a directory\n"
                  "magasin : borne de nouveau en service.\n");
    EXPECT_EQ(registre(), ::registre({{1, 1}, {2, 0}}));
}

// Des fichiers qui ne se lisent plus (un dossier à la place du catalogue) : au numéro, la
// borne n'ouvre pas de séance, se dit hors service, ne tourne pas à vide pendant la panne,
// et sert de nouveau dès que le catalogue revient.
TEST_F(Borne, UnCatalogueIllisibleMetLaBorneHorsService)
{
    fs::path catalogue = dossier / "donnee" / "articles.txt";
    std::string avant = lireFichier(catalogue);
    fs::remove(catalogue);
    fs::create_directory(catalogue);
    Processus p = borne(true);
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    ecrire(p, "1\n");
    // Sur le terminal de la borne, la sortie d'erreur suit l'avis au client.
    ASSERT_TRUE(attendre(p, EFFACER + HORS_SERVICE +
                                "magasin : borne hors service : donnee/articles.txt : Is a "
                                "directory\n"))
        << p.recu;
    EXPECT_EQ(p.recu.find(QUESTION_BUDGET), std::string::npos) << p.recu;
    double cpu = tempsCpu(p);
    std::this_thread::sleep_for(10s);
    EXPECT_LT(tempsCpu(p) - cpu, 0.2);
    fs::remove(catalogue);
    ecrireFichier(catalogue, avant);
    ASSERT_TRUE(attendre(p, "magasin : borne de nouveau en service.\n" + EFFACER + NUMERO))
        << p.recu;
    ecrire(p, "1\n" + OUVRIR);
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

// Un jour clos au journal met la borne hors service jusqu'au lendemain : au numéro, elle
// n'ouvre pas de séance, le dit au client, et au magasin pourquoi.
TEST_F(Borne, UnJourClosMetLaBorneHorsService)
{
    Processus cloture = lancer(dossier, {.arguments = {"--cloturer"}});
    ASSERT_EQ(finir(cloture), 0) << cloture.erreursRecues;
    Processus p = borne(true);
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    ecrire(p, "1\n");
    ASSERT_TRUE(attendre(p, EFFACER + HORS_SERVICE +
                                "magasin : borne hors service : donnee/commandes.txt : jour déjà "
                                "clos, ou horloge revenue avant le dernier enregistrement\n"))
        << p.recu;
    EXPECT_EQ(p.recu.find(QUESTION_BUDGET), std::string::npos) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

// Un journal déplacé pendant une séance : la commande est dite non enregistrée au client, et
// la borne se met aussitôt hors service, jusqu'à ce que le journal revienne.
TEST_F(Borne, UnJournalDeplaceMetLaBorneHorsService)
{
    fs::path journal = dossier / "donnee" / "commandes.txt";
    Processus p = borne(false);
    ecrire(p, "1\n" + OUVRIR + ACHAT + "9\n0\n");
    ASSERT_TRUE(attendre(p, AU_REVOIR + NUMERO)) << p.recu;
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    fs::rename(journal, dossier / "ailleurs.txt");
    ecrire(p, "9\n0\n");
    ASSERT_TRUE(attendre(p, "Votre commande n'a pas pu être enregistrée : adressez-vous au "
                            "comptoir.\n" +
                                AU_REVOIR + HORS_SERVICE))
        << p.recu;
    ASSERT_TRUE(attendreErreurs(p, "magasin : borne hors service : donnee/commandes.txt : "
                                   "journal qui ne suit pas sa tête, ou ne se vérifie pas "
                                   "(magasin --verifier)\n"))
        << p.erreursRecues;
    EXPECT_FALSE(fs::exists(journal));
    fs::rename(dossier / "ailleurs.txt", journal);
    ASSERT_TRUE(attendre(p, HORS_SERVICE + NUMERO)) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 1);
}

// Un client inscrit et un prix changé pendant que la borne attend à sa question : le client
// est accepté, et le nouveau prix est celui qui est compté.
TEST_F(Borne, LaBorneServLeMagasinTelQuIlEstAuNumero)
{
    Processus p = borne(true);
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    ecrireFichier(dossier / "donnee" / "articles.txt", catalogue({{10, 1, 1, 12.5}}));
    ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 0}, {2, 0}, {3, 0}}));
    ecrire(p, "3\n" + OUVRIR + ACHAT + "9\n0\n");
    ASSERT_TRUE(attendre(p, AU_REVOIR)) << p.recu;
    EXPECT_NE(p.recu.find("Prix total à payer: 12.50 euros\n"), std::string::npos) << p.recu;
    EXPECT_EQ(registre(), ::registre({{1, 0}, {2, 0}, {3, 1.25}}));
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

// Sur un terminal, Ctrl-S n'arrête pas la borne (le contrôle de flux est coupé) ; puis plus
// rien : la séance se ferme à sa limite, son crédit est enregistré, et le client suivant ne
// trouve pas la séance du précédent. Le terminal retrouve ses réglages à la fin.
TEST_F(Borne, CtrlSNeFigePasLaBorne)
{
    Processus p = borne(true, {"--inactivite=2"});
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    ecrire(p, "\x13");
    ASSERT_TRUE(attendre(p, "\nSéance fermée : aucune saisie depuis 2 secondes.\n" + PAS_COMMANDE +
                                AU_REVOIR))
        << p.recu;
    EXPECT_EQ(registre(), ::registre({{1, 1}, {2, 0}}));
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    ecrire(p, "2\n" + OUVRIR);
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    EXPECT_EQ(controleDeFlux(p), 0U); // coupé par la borne
    kill(p.pid, SIGTERM);
    auto limite = std::chrono::steady_clock::now() + 5s;
    while (enVie(p) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(controleDeFlux(p), 0U); // rendu tel que la borne l'avait trouvé
    EXPECT_EQ(finir(p), 0);
}

// Les caractères de contrôle qu'un client tape à la borne (Ctrl-S, Ctrl-Q : le contrôle de
// flux est coupé, ils arrivent au programme ; Échap) ne font pas partie de la réponse.
TEST_F(Borne, UnCaractereDeControleNeFaitPasPartieDuNombre)
{
    for (bool terminal : {true, false}) {
        Processus p = borne(terminal);
        ASSERT_TRUE(attendre(p, NUMERO)) << p.recu;
        ecrire(p, "\x13\x11"
                  "1\x1b\n" +
                      OUVRIR + "\x13" + ACHAT);
        EXPECT_TRUE(attendre(p, MENU, 2)) << terminal << p.recu;
        EXPECT_EQ(p.recu.find("ERREUR"), std::string::npos) << terminal << p.recu;
        kill(p.pid, SIGTERM);
        EXPECT_EQ(finir(p), 0);
        EXPECT_EQ(registre(), ::registre({{1, 1}, {2, 0}})) << terminal;
        ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 0}, {2, 0}}));
    }
}

// Le client d'une borne apprend, avec le numéro de sa commande, ce qu'il reste à régler au
// comptoir et la cagnotte qu'elle lui gagnera (sous la règle du paiement : 10 % du payé,
// crédités au comptoir quand il paie).
TEST_F(Borne, LaCaisseDitCeQuiResteARegler)
{
    ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 5}, {2, 0}}));
    std::string code = donnerCode(1);
    Processus p = borne(false, {"--inactivite=0", "--cagnotte=paiement"});
    ecrire(p, "1\n" + OUVRIR + ACHAT + "9\n1\n" + code + "\n4\n");
    EXPECT_TRUE(
        attendre(p, DEDUIT + commandeAuPaiement(1, "6,00 €", "0,60 €") + AU_REVOIR + NUMERO))
        << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(registre(), ::registre({{1, 1}, {2, 0}}));
}

// À une borne, une cagnotte vide n'est pas offerte ; un montant au-delà de ce qui peut se
// déduire (la cagnotte, le total sous la règle du paiement) est redemandé une fois, avec ce
// maximum, et un second refus passe sans déduction.
TEST_F(Borne, LaDeductionDitCeQuiPeutSeDeduire)
{
    ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 0}, {2, 5}, {3, 50}}));
    std::string code2 = donnerCode(2);
    std::string code3 = donnerCode(3);
    Processus p = borne(false, {"--inactivite=0", "--cagnotte=paiement"});
    ecrire(p, "1\n" + OUVRIR + ACHAT + "9\n");
    ASSERT_TRUE(attendre(p, commandeAuPaiement(1, "10,00 €", "1,00 €") + AU_REVOIR + NUMERO))
        << p.recu;
    EXPECT_EQ(p.recu.find(QUESTION_CAISSE), std::string::npos) << p.recu;
    ecrire(p, "2\n" + OUVRIR + ACHAT + "9\n1\n" + code2 + "\n8\n4\n");
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE + CODE + MONTANT +
                                "Vous pouvez déduire au plus 5,00 €.\n" + MONTANT + DEDUIT +
                                commandeAuPaiement(2, "6,00 €", "0,60 €") + AU_REVOIR + NUMERO))
        << p.recu;
    ecrire(p, "3\n" + OUVRIR + ACHAT + "9\n1\n" + code3 + "\n20\n15\n");
    ASSERT_TRUE(attendre(p, QUESTION_CAISSE + CODE + MONTANT +
                                "Vous pouvez déduire au plus 10,00 €.\n" + MONTANT +
                                "Montant supérieur au total à payer. Impossible de déduire la "
                                "cagnotte.\n" +
                                commandeAuPaiement(3, "10,00 €", "1,00 €") + AU_REVOIR + NUMERO))
        << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(registre(), ::registre({{1, 0}, {2, 1}, {3, 50}}));
}

// Un crédit que le registre n'a pas pu prendre (la cagnotte, montée entre-temps ailleurs,
// serait sortie des nombres) est dit au client avant le numéro de sa commande.
TEST_F(Borne, UnCreditRefuseParLeRegistreEstDitAvantLeNumero)
{
    ecrireFichier(dossier / "donnee" / "articles.txt",
                  catalogue({{10, 1, 1, 10}, {20, 1, 1, 3e38}}));
    Processus p = borne(false);
    ecrire(p, "1\n" + OUVRIR + "2\n20\n1\n");
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    ecrireFichier(dossier / "donnee" / "client.txt", "1 3.4e38 0\n2 0 0\n");
    ecrire(p, "9\n0\n");
    ASSERT_TRUE(attendre(p, AU_REVOIR + NUMERO)) << p.recu;
    EXPECT_NE(p.recu.find("Votre cagnotte n'a pas pu être mise à jour : adressez-vous au "
                          "comptoir.\nCommande n° 1 enregistrée.\n"),
              std::string::npos)
        << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 1) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues, "Cagnotte du client 1 trop élevée : les crédits de cette séance "
                               "n'ont pas pu être enregistrés.\n");
}

// À une borne, une quantité changée passe les trois limites comme un ajout, avec les mêmes
// messages, et la ligne garde sinon sa quantité ; hors borne, le dialogue d'origine l'accepte.
TEST_F(Borne, UneQuantiteChangeeRespecteLesLimites)
{
    const std::string changer = "4\n10\n200\n";
    const std::string depassement = "Attention : dépassement de la charge autorisée de 100.00 kg "
                                    "\ndépassement du volume autorisé de 100.00 litres \n\n";
    Processus p = borne(false);
    ecrire(p, "1\n" + OUVRIR + ACHAT + changer + "9\n0\n");
    ASSERT_TRUE(attendre(p, NUMERO, 2)) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_NE(p.recu.find(depassement), std::string::npos) << p.recu;
    EXPECT_EQ(p.recu.find("Quantité modifiée"), std::string::npos) << p.recu;
    std::string journal = sansChaine(lireFichier(dossier / "donnee" / "commandes.txt"));
    EXPECT_TRUE(journal.ends_with(" 10 1 1.00 1.00 10.00\n")) << journal;

    Processus client = lancer(dossier, {.arguments = {"--client"}});
    ecrire(client, "2\n" + OUVRIR + ACHAT + changer + "9\n0\n");
    EXPECT_EQ(finir(client), 0) << client.erreursRecues;
    EXPECT_NE(client.recu.find("Quantité modifiée avec succès.\n"), std::string::npos);
    journal = sansChaine(lireFichier(dossier / "donnee" / "commandes.txt"));
    EXPECT_TRUE(journal.ends_with(" 10 200 1.00 1.00 10.00\n")) << journal;
}

// SIGTERM pendant la pause entre deux clients finit la borne aussitôt, sans attendre la fin
// des cinq secondes.
TEST_F(Borne, SigTermPendantLaPauseFinitAussitot)
{
    Processus p = borne(true);
    ecrire(p, "1\n" + OUVRIR + "9\n0\n");
    ASSERT_TRUE(attendre(p, AU_REVOIR)) << p.recu;
    std::this_thread::sleep_for(300ms);
    auto debut = std::chrono::steady_clock::now();
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 2s);
    EXPECT_TRUE(p.recu.ends_with(AU_REVOIR)) << p.recu;
}

// Une entrée qui n'est pas un terminal finit la borne à sa fin, après un nombre borné de
// questions : un fichier ordinaire, /dev/null, un tube dont l'écrivain est parti.
TEST_F(Borne, UneEntreeQuiNEstPasUnTerminalFinitLaBorne)
{
    fs::path entree = dossier / "entree";
    ecrireFichier(entree, "1\n" + OUVRIR + ACHAT + "9\n0\n");
    for (const fs::path& source : {entree, fs::path("/dev/null")}) {
        fs::path sortie = dossier / "sortie";
        std::string commande = "timeout 10 " + std::string(MAGASIN_EXECUTABLE) + " --borne -C " +
                               dossier.string() + " <" + source.string() + " >" + sortie.string() +
                               " 2>&1";
        EXPECT_EQ(std::system(commande.c_str()), 0) << source;
        std::string vu = lireFichier(sortie);
        std::size_t questions = 0;
        for (std::size_t i = vu.find(NUMERO); i != std::string::npos; i = vu.find(NUMERO, i + 1)) {
            ++questions;
        }
        EXPECT_EQ(questions, source == entree ? 2U : 1U) << vu;
    }
    EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}}));
    Processus p = borne(false);
    ecrire(p, "2\n" + OUVRIR);
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    fermerEntree(p); // le tube raccroche : la séance finit, puis la borne
    EXPECT_EQ(finir(p, 3s), 0);
    EXPECT_TRUE(p.recu.ends_with(MENU + AU_REVOIR)) << p.recu; // un panier vide
}

// L'inactivité ne compte que pendant une séance : après un client parti normalement, la
// question du numéro attend sans limite, sans rien dire.
TEST_F(Borne, LInactiviteNeCompteQuePendantUneSeance)
{
    Processus p = borne(false, {"--inactivite=1"});
    ecrire(p, "1\n" + OUVRIR + "9\n0\n");
    ASSERT_TRUE(attendre(p, AU_REVOIR + NUMERO)) << p.recu;
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(p.recu.ends_with(AU_REVOIR + NUMERO)) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(p.recu.find("Séance fermée"), std::string::npos) << p.recu;
}

// SIGTERM pendant une séance qui a une limite d'inactivité finit la séance comme la fin de
// l'entrée, crédit enregistré, sans la dire fermée pour inactivité.
TEST_F(Borne, UnSigTermNEstPasUneInactivite)
{
    Processus p = borne(true, {"--inactivite=30"});
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    std::this_thread::sleep_for(300ms); // la borne attend la réponse, sa limite court
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(MENU + PAS_COMMANDE + AU_REVOIR)) << p.recu;
    EXPECT_EQ(p.recu.find("Séance fermée"), std::string::npos) << p.recu;
    EXPECT_EQ(registre(), ::registre({{1, 1.00}, {2, 0.00}}));
}

// Une sortie qui ne prend plus rien (Arrêt défil d'une console, ici le terminal arrêté)
// ne garde pas une séance ouverte au-delà de sa limite : elle finit, enregistrée, sans
// attendre que le terminal reprenne ; puis la borne sert de nouveau quand il reprend.
TEST_F(Borne, UneSortieArreteeNeRetientPasLaSeance)
{
    Processus p = borne(true, {"--inactivite=2"});
    ASSERT_TRUE(attendre(p, EFFACER + NUMERO)) << p.recu;
    ecrire(p, "1\n" + OUVRIR + ACHAT);
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    int terminal = open(ptsname(p.entree), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    std::string recaps;
    for (int i = 0; i < 100; ++i) {
        recaps += "1\n"; // de quoi remplir la sortie arrêtée
    }
    ecrire(p, recaps);
    auto limite = std::chrono::steady_clock::now() + 8s;
    while (registre() != ::registre({{1, 1}, {2, 0}}) &&
           std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(registre(), ::registre({{1, 1}, {2, 0}}));
    tcflow(terminal, TCOON);
    close(terminal);
    servirLeSuivantPuisArreter(p);
}

// Sans dossier donnee/, la borne le dit une fois pour toute l'exécution, pas à chaque séance.
TEST_F(Borne, LAbsenceDuDossierEstDiteUneFois)
{
    fs::remove_all(dossier / "donnee");
    Processus p = borne(false);
    ecrire(p, "1\n2\n3\n");
    EXPECT_EQ(finir(p), 0);
    const std::string absent = "Pas de dossier donnee/ ici : il sera créé à la première "
                               "sauvegarde.\n";
    EXPECT_TRUE(p.erreursRecues.starts_with(absent)) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues.find(absent, 1), std::string::npos) << p.erreursRecues;
    const std::string refuse = NUMERO + "Client non trouvé. Impossible d'utiliser l'application.\n";
    EXPECT_EQ(p.recu, refuse + refuse + refuse + NUMERO);
}

} // namespace
