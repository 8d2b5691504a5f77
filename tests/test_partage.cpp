// Plusieurs exécutions sur un même donnee/, comme dans un magasin à plusieurs terminaux :
// chacune est tenue à sa dernière invite, puis toutes sont lâchées ensemble, tour après
// tour, pour que leurs sauvegardes se rencontrent. Après chaque tour : aucun crédit ni client
// perdu, aucune cagnotte dépensée deux fois, des fichiers au format du programme, des
// comptes rendus vrais et rien d'autre dans donnee/.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int TOURS = 25;

// Une exécution du tour : ce qu'elle reçoit d'abord, l'invite où elle attend (et combien de
// fois elle l'aura vue), puis la réponse qui la lâche.
struct Seance {
    std::string avant;
    std::string invite;
    int fois;
    std::string lacher;
    fs::path ou{}; // le dossier du magasin ; vide : celui du test
    std::vector<std::pair<std::string, std::string>> environnement{};
};

class Partage : public testing::Test {
  protected:
    void SetUp() override { dossier = nouveauDossier(); }
    void TearDown() override { fs::remove_all(dossier); }

    void poser(const char* nom, const std::string& contenu)
    {
        ecrireFichier(dossier / "donnee" / nom, contenu);
    }
    std::string contenu(const char* nom) { return lireFichier(dossier / "donnee" / nom); }

    std::vector<std::string> noms() { return listerDossier(dossier / "donnee"); }

    // Lance toutes les séances, attend que chacune soit à son invite, puis les lâche
    // ensemble et recueille ce qu'elles laissent.
    std::vector<Issue> tour(const std::vector<Seance>& seances)
    {
        std::vector<Processus> processus;
        for (const Seance& s : seances) {
            processus.push_back(
                lancer(s.ou.empty() ? dossier : s.ou, {.environnement = s.environnement}));
            EXPECT_TRUE(ecrire(processus.back(), s.avant));
        }
        for (std::size_t i = 0; i < seances.size(); ++i) {
            EXPECT_TRUE(attendre(processus[i], seances[i].invite, seances[i].fois))
                << processus[i].recu;
        }
        for (std::size_t i = 0; i < seances.size(); ++i) {
            ecrire(processus[i], seances[i].lacher);
            fermerEntree(processus[i]);
        }
        std::vector<Issue> issues;
        for (Processus& p : processus) {
            int statut = finir(p);
            issues.push_back({statut, p.recu, p.erreursRecues});
        }
        return issues;
    }

    fs::path dossier;
};

// Un client qui achète un article à 10 et un à 20 : crédits exacts de 1 et 2.
Seance kiosque(int client)
{
    return {"2\n" + std::to_string(client) + "\n0\n100\n100\n2\n10\n1\n2\n20\n1\n9\n",
            QUESTION_CAISSE, 1, "0\n"};
}

// Des valeurs toutes différentes d'une colonne à l'autre : une colonne oubliée se voit.
const Article A10 = {10, 1.5, 2.5, 10};
const Article A20 = {20, 3.5, 4.5, 20};
const Article A30 = {30, 5.5, 6.5, 30};
const std::string CATALOGUE = catalogue({A10, A20});

TEST_F(Partage, KiosquesSurLeMemeClientEtSurDesClientsDifferents)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}, {2, 0}, {3, 0}}));
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        for (const Issue& i : tour({kiosque(1), kiosque(1), kiosque(2), kiosque(3)})) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_TRUE(i.sortie.ends_with(QUESTION_CAISSE + AU_REVOIR)) << i.sortie;
            EXPECT_EQ(i.erreurs, "");
        }
        ASSERT_EQ(contenu("client.txt"), registre({{1, 6.0 * t}, {2, 3.0 * t}, {3, 3.0 * t}}))
            << "tour " << t;
        EXPECT_EQ(contenu("articles.txt"), CATALOGUE);
        EXPECT_EQ(noms(), (std::vector<std::string>{"articles.txt", "client.txt",
                                                    "commandes.numero", "commandes.txt"}));
    }
}

// Deux magasins dont les registres sont des liens vers un même fichier : leurs sauvegardes
// passent l'une après l'autre, et aucune ne perd le crédit d'une autre.
TEST_F(Partage, DeuxDossiersQuiPartagentUnRegistre)
{
    fs::path autre = nouveauDossier();
    fs::create_directory(dossier / "partage");
    ecrireFichier(dossier / "partage" / "client.txt", registre({{1, 0}, {2, 0}}));
    for (const fs::path& d : {dossier, autre}) {
        ecrireFichier(d / "donnee" / "articles.txt", CATALOGUE);
        fs::create_symlink(dossier / "partage" / "client.txt", d / "donnee" / "client.txt");
    }
    auto ailleurs = [&](Seance s) {
        s.ou = autre;
        return s;
    };
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        for (const Issue& i :
             tour({kiosque(1), ailleurs(kiosque(1)), kiosque(2), ailleurs(kiosque(2))})) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_EQ(i.erreurs, "");
        }
        ASSERT_EQ(lireFichier(dossier / "partage" / "client.txt"),
                  registre({{1, 6.0 * t}, {2, 6.0 * t}}))
            << "tour " << t;
        EXPECT_EQ(listerDossier(dossier / "partage"), std::vector<std::string>{"client.txt"});
    }
    fs::remove_all(autre);
}

// Deux machines sur un même partage réseau, huit kiosques chacune. La cale donne à flock sa
// portée sur un tel partage : le verrou d'un dossier reste sur sa machine, celui d'un fichier
// va au serveur. Une sauvegarde arrêtée en plein travail sur l'une fait attendre celle de
// l'autre, et aucun crédit ne se perd.
TEST_F(Partage, DeuxMachinesPassentChacuneASonTour)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}, {2, 0}}));
    std::vector<std::pair<std::string, std::string>> machines[2];
    for (int m = 0; m < 2; ++m) {
        fs::path local = dossier / ("machine-" + std::to_string(m));
        fs::create_directory(local);
        machines[m] = avecCale({{"MAGASIN_MACHINE", local.string()}});
    }
    auto arretee = machines[0];
    arretee.emplace_back("MAGASIN_ARRET", "1"); // avant le premier fsync, verrou tenu
    Processus a = lancer(dossier, {.environnement = arretee});
    ecrire(a, kiosque(1).avant + "0\n");
    ASSERT_TRUE(attendreArret(a)) << a.recu;
    Processus b = lancer(dossier, {.environnement = machines[1]});
    ecrire(b, kiosque(2).avant + "0\n");
    EXPECT_TRUE(attendreErreurs(b, "Sauvegarde en attente")) << b.erreursRecues;
    EXPECT_TRUE(enVie(b));
    kill(a.pid, SIGCONT);
    EXPECT_EQ(finir(a), 0);
    EXPECT_EQ(finir(b), 0);
    EXPECT_EQ(contenu("client.txt"), registre({{1, 3}, {2, 3}}));

    for (int t = 1; t <= 10 && !HasFailure(); ++t) {
        std::vector<Seance> seances;
        for (int k = 0; k < 16; ++k) {
            Seance s = kiosque(1 + k % 2);
            s.environnement = machines[k / 8];
            seances.push_back(s);
        }
        for (const Issue& i : tour(seances)) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_EQ(i.erreurs, "");
        }
        ASSERT_EQ(contenu("client.txt"), registre({{1, 3 + 24.0 * t}, {2, 3 + 24.0 * t}}))
            << "tour " << t;
    }
}

// Le responsable inscrit deux clients pendant que trois kiosques passent en caisse.
TEST_F(Partage, InscriptionsPendantLesPassagesEnCaisse)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}, {2, 0}}));
    std::vector<Client> attendu = {{1, 0}, {2, 0}};
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        int a = 100 + 2 * t;
        int b = a + 1;
        Seance responsable = {"1\n8\n" + std::to_string(a) + "\n8\n" + std::to_string(b) + "\n",
                              MENU, 3, "9\n"};
        std::vector<Issue> issues = tour({responsable, kiosque(1), kiosque(2), kiosque(1)});
        EXPECT_TRUE(issues[0].sortie.ends_with(FIN_RESP_INSCRITS)) << issues[0].sortie;
        for (const Issue& i : issues) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_EQ(i.erreurs, "");
        }
        attendu[0].cagnotte += 6;
        attendu[1].cagnotte += 3;
        attendu.push_back({a, 0});
        attendu.push_back({b, 0});
        ASSERT_EQ(contenu("client.txt"), registre(attendu)) << "tour " << t;
        EXPECT_EQ(noms(), (std::vector<std::string>{"articles.txt", "client.txt",
                                                    "commandes.numero", "commandes.txt"}));
    }
}

// Deux séances du même client dépensent toute la cagnotte au même moment : une seule y
// parvient.
TEST_F(Partage, UneCagnotteNeSeDepenseQuUneFois)
{
    poser("articles.txt", CATALOGUE);
    Seance depense = {"2\n1\n0\n100\n100\n9\n1\n", MONTANT, 1, "10\n"};
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        poser("client.txt", registre({{1, 10}, {2, 5}}));
        int deduites = 0;
        int refusees = 0;
        for (const Issue& i : tour({depense, depense})) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_EQ(i.erreurs, "");
            deduites += i.sortie.ends_with(DEDUIT + AU_REVOIR);
            refusees += i.sortie.ends_with(INSUFFISANTE + AU_REVOIR);
        }
        EXPECT_EQ(deduites, 1) << "tour " << t;
        EXPECT_EQ(refusees, 1) << "tour " << t;
        ASSERT_EQ(contenu("client.txt"), registre({{1, 0}, {2, 5}})) << "tour " << t;
    }
}

// Dix responsables ajoutent chacun un article et quittent ensemble : les dix articles sont
// dans le fichier, chaque compte rendu est vrai et rien n'est gardé en .bak.
TEST_F(Partage, ResponsablesQuiSauvegardentEnsemble)
{
    const std::string base = catalogue({{1, 1, 2, 3}});
    poser("client.txt", "");
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        poser("articles.txt", base);
        std::vector<Seance> seances;
        std::vector<std::string> attendues = {base};
        for (int r = 0; r < 10; ++r) {
            std::string ref = std::to_string(100 + r);
            seances.push_back({"1\n5\n" + ref + "\n2\n3\n4\n", MENU, 2, "9\n"});
            attendues.push_back(catalogue({{100 + r, 2, 3, 4}}));
        }
        for (const Issue& i : tour(seances)) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_TRUE(i.sortie.ends_with(FIN_RESP));
            EXPECT_EQ(i.erreurs, "");
        }
        std::string final = contenu("articles.txt");
        ASSERT_TRUE(final.starts_with(base)) << final;
        std::vector<std::string> lues;
        for (std::size_t debut = 0, fin = 0; debut < final.size(); debut = fin + 1) {
            fin = final.find('\n', debut);
            lues.push_back(final.substr(debut, fin - debut + 1));
        }
        std::sort(lues.begin(), lues.end());
        std::sort(attendues.begin(), attendues.end());
        ASSERT_EQ(lues, attendues) << "tour " << t;
        EXPECT_EQ(noms(), (std::vector<std::string>{"articles.txt", "client.txt"}));
    }
}

// Une exécution tenue à son invite pendant qu'une autre change le fichier, puis lâchée.
class Rencontre : public Partage {
  protected:
    Issue lacherApres(const Seance& tenue, const std::function<void()>& pendant)
    {
        Processus p = lancer(dossier);
        ecrire(p, tenue.avant);
        EXPECT_TRUE(attendre(p, tenue.invite, tenue.fois)) << p.recu;
        pendant();
        ecrire(p, tenue.lacher);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }

    // Un bureau ouvert à son menu, puis le catalogue remplacé par un dossier : ses
    // sauvegardes échouent et ses changements restent en attente.
    Processus bureauSansCatalogue()
    {
        Processus p = lancer(dossier);
        ecrire(p, "1\n");
        EXPECT_TRUE(attendre(p, MENU)) << p.recu;
        fs::remove(dossier / "donnee" / "articles.txt");
        fs::create_directory(dossier / "donnee" / "articles.txt");
        return p;
    }

    // Une exécution entière, sans attente.
    Issue executer(const std::string& entree)
    {
        Processus p = lancer(dossier);
        ecrire(p, entree);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }
};

// Un numéro inscrit ailleurs pendant la séance n'est pas ajouté deux fois ; un registre
// devenu plein laisse dehors, nommés un à un, les clients qui n'y tiennent plus. L'autre
// séance enregistre d'abord ; celle qui est tenue inscrit ensuite sur sa vue d'avant.
TEST_F(Rencontre, InscriptionsQuiNeTrouventPasPlace)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    Seance inscrit50 = {"1\n", MENU, 1, "8\n50\n9\n"};
    Issue i = lacherApres(inscrit50, [&] { EXPECT_EQ(executer("1\n8\n50\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "Client 50 inscrit entre-temps par une autre séance : il n'est pas "
                         "inscrit une seconde fois.\n");
    EXPECT_TRUE(i.sortie.ends_with("Sauvegarde des clients effectuée.\nAu revoir !\n"));
    EXPECT_EQ(contenu("client.txt"), registre({{1, 0}, {50, 0}}));

    std::vector<Client> lignes;
    for (int n = 1; n <= 98; ++n) {
        lignes.push_back({n, 0});
    }
    poser("client.txt", registre(lignes));
    Seance deux = {"1\n", MENU, 1, "8\n200\n8\n201\n9\n"};
    i = lacherApres(deux, [&] { EXPECT_EQ(executer("1\n8\n300\n8\n301\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 1);
    // Le registre enregistré est plein dès la première inscription : la vue du bureau le
    // montre, et la seconde est refusée tout de suite, au menu.
    EXPECT_EQ(i.erreurs, "Tableau plein !"
                         "Registre plein : le client 200 n'a pas pu être inscrit.\n");
    EXPECT_TRUE(i.sortie.ends_with(MENU + FIN_RESP)) << i.sortie;
    lignes.push_back({300, 0});
    lignes.push_back({301, 0});
    EXPECT_EQ(contenu("client.txt"), registre(lignes));
}

// La caisse porte le changement de la séance sur la cagnotte telle qu'elle est : un client
// dont la cagnotte a changé entre-temps garde ce changement, un client disparu du fichier y
// revient avec sa ligne.
TEST_F(Rencontre, LaCaisseFusionneAvecLeRegistreActuel)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}, {5, 2}}));
    Issue i = lacherApres(kiosque(1), [&] { poser("client.txt", registre({{1, 10}, {5, 2}})); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(contenu("client.txt"), registre({{1, 13}, {5, 2}}));

    i = lacherApres(kiosque(5), [&] { poser("client.txt", registre({{1, 13}})); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(contenu("client.txt"), registre({{1, 13}, {5, 5}}));
}

// Un fichier devenu illisible depuis le chargement n'est jamais écrasé : la sauvegarde
// échoue avec son rapport.
TEST_F(Rencontre, UnFichierDevenuIllisibleNEstPasEcrase)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    Seance responsable = {"1\n", MENU, 1, "9\n"};
    Issue i = lacherApres(responsable, [&] {
        fs::remove(dossier / "donnee" / "articles.txt");
        fs::create_directories(dossier / "donnee" / "articles.txt" / "dedans");
    });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "\n Problème ouverture ficher\n");
    EXPECT_TRUE(i.sortie.ends_with(MENU + AU_REVOIR));
    EXPECT_TRUE(fs::is_directory(dossier / "donnee" / "articles.txt" / "dedans"));
}

const std::string TROIS = catalogue({A10, A20, A30});

// Un responsable qui n'a fait que regarder ne reprend pas l'article qu'un autre a ajouté.
TEST_F(Rencontre, UnResponsableQuiARegardeNeReprendRien)
{
    poser("articles.txt", TROIS);
    poser("client.txt", "");
    Issue i = lacherApres({"1\n1\n", MENU, 2, "9\n"},
                          [&] { EXPECT_EQ(executer("1\n5\n40\n1\n2\n3\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_TRUE(i.sortie.ends_with(MENU + FIN_RESP));
    EXPECT_EQ(contenu("articles.txt"), TROIS + catalogue({{40, 1, 2, 3}}));
    EXPECT_EQ(noms(), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

// Le prix du dernier article changé par l'un, le premier supprimé par l'autre : les deux
// modifications restent, quel que soit celui qui enregistre le premier.
TEST_F(Rencontre, DeuxModificationsDuCatalogueSAjoutent)
{
    const std::string modifier = "1\n7\n30\n7\n8\n35\n";
    const std::string supprimer = "1\n6\n10\n";
    const std::string attendu = catalogue({A20, {30, 7, 8, 35}});
    for (bool modificationTenue : {true, false}) {
        poser("articles.txt", TROIS);
        poser("client.txt", "");
        const std::string& tenue = modificationTenue ? modifier : supprimer;
        const std::string& libre = modificationTenue ? supprimer : modifier;
        Issue i = lacherApres({tenue, MENU, 2, "9\n"},
                              [&] { EXPECT_EQ(executer(libre + "9\n").statut, 0); });
        EXPECT_EQ(i.statut, 0);
        EXPECT_EQ(i.erreurs, "");
        EXPECT_EQ(contenu("articles.txt"), attendu) << modificationTenue;
    }
}

// Ce qui ne peut plus être rejoué est dit, et le statut de fin le dit aussi ; le reste est
// enregistré. L'autre séance change le fichier d'abord ; celle qui est tenue modifie ensuite
// sur sa vue d'avant.
TEST_F(Rencontre, CeQuiNePeutPlusEtreRejoueEstDit)
{
    poser("client.txt", "");
    poser("articles.txt", TROIS);
    Issue i = lacherApres({"1\n", MENU, 1, "7\n20\n2\n3\n4\n5\n50\n6\n7\n8\n9\n"},
                          [&] { EXPECT_EQ(executer("1\n6\n20\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Article 20 supprimé entre-temps par une autre séance : la "
                         "modification n'a pas été enregistrée.\n");
    EXPECT_TRUE(i.sortie.ends_with(MENU + AU_REVOIR)) << i.sortie;
    EXPECT_EQ(contenu("articles.txt"), catalogue({A10, A30, {50, 6, 7, 8}}));

    const std::string cent = numerotees(1, CAPACITE_TABLE, "\t ", "\t  1.00\t 2.00\t 3.00\n");
    poser("articles.txt", TROIS);
    i = lacherApres({"1\n", MENU, 1, "5\n500\n1\n2\n3\n9\n"}, [&] { poser("articles.txt", cent); });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Catalogue plein : l'article 500 n'a pas pu être ajouté.\n");
    EXPECT_TRUE(i.sortie.ends_with(MENU + AU_REVOIR)) << i.sortie;
    EXPECT_EQ(contenu("articles.txt"), cent);
}

// Un catalogue supprimé pendant la séance est réécrit depuis la table de la séance.
TEST_F(Rencontre, UnCatalogueSupprimeEstReecritDepuisLaSeance)
{
    poser("client.txt", "");
    poser("articles.txt", TROIS);
    Issue i = lacherApres({"1\n6\n10\n", MENU, 2, "9\n"},
                          [&] { fs::remove(dossier / "donnee" / "articles.txt"); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(contenu("articles.txt"), catalogue({A20, A30}));
}

// Plus de modifications en attente que le journal n'en tient (leurs sauvegardes échouent,
// le catalogue étant devenu un dossier) : quand le fichier revient, la table de la séance
// est écrite telle quelle, l'ancien contenu gardé en .bak.
TEST_F(Rencontre, UnJournalDebordeGardeLAncienCatalogue)
{
    poser("client.txt", "");
    poser("articles.txt", TROIS);
    fs::path fichier = dossier / "donnee" / "articles.txt";
    Processus p = bureauSansCatalogue();
    std::string entree;
    for (int n = 0; n < 1001; ++n) {
        entree += "7\n10\n2\n3\n" + std::to_string(n % 7 + 1) + "\n";
    }
    ecrire(p, entree);
    EXPECT_TRUE(attendre(p, MENU, 1002)) << p.recu.size();
    fs::remove(fichier);
    poser("articles.txt", catalogue({{99, 1, 2, 3}}));
    ecrire(p, "9\n");
    EXPECT_EQ(finir(p), 0);
    std::string echecs;
    for (int n = 0; n < 1001; ++n) {
        echecs += nonEnregistre("Modification de l'article 10", "articles.txt", "Is a directory");
    }
    EXPECT_EQ(p.erreursRecues,
              echecs +
                  "Ancien contenu de donnee/articles.txt conservé dans donnee/articles.txt.bak\n");
    EXPECT_EQ(contenu("articles.txt"), catalogue({{10, 2, 3, 7}, A20, A30}));
    EXPECT_EQ(contenu("articles.txt.bak"), catalogue({{99, 1, 2, 3}}));
}

// Une autre exécution tient le verrou (arrêtée en pleine sauvegarde) : l'attente est dite
// une fois, si longue soit-elle, un signal de fin ne l'interrompt pas, et la sauvegarde se fait une
// fois le verrou rendu.
TEST_F(Rencontre, LAttenteDuVerrouEstDite)
{
    poser("client.txt", "");
    poser("articles.txt", TROIS);
    int verrou =
        open((dossier / "donnee" / FICHIER_VERROU).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(verrou, 0);
    ASSERT_EQ(flock(verrou, LOCK_EX), 0);
    Processus p = lancer(dossier);
    ecrire(p, "1\n5\n40\n1\n2\n3\n9\n");
    const std::string attente =
        "Sauvegarde en attente : une autre séance de magasin enregistre dans donnee/...\n";
    auto debut = std::chrono::steady_clock::now();
    EXPECT_TRUE(attendreErreurs(p, attente)) << p.erreursRecues;
    auto dit = std::chrono::steady_clock::now() - debut; // après deux secondes, pas bien plus
    EXPECT_GE(dit, std::chrono::milliseconds(1900));
    EXPECT_LE(dit, std::chrono::milliseconds(3500));
    kill(p.pid, SIGTERM);
    std::this_thread::sleep_until(debut + std::chrono::seconds(5)); // dit une fois, même long
    EXPECT_TRUE(enVie(p));
    EXPECT_EQ(contenu("articles.txt"), TROIS);
    close(verrou);
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(p.erreursRecues, attente);
    EXPECT_TRUE(p.recu.ends_with(MENU + FIN_RESP));
    EXPECT_EQ(contenu("articles.txt"), TROIS + catalogue({{40, 1, 2, 3}}));
}

// Plusieurs séances qui attendent le verrou au-delà du message le prennent encore l'une
// après l'autre : trois caisses du même client, tenues par le test, puis lâchées ensemble ;
// chaque crédit est au registre.
TEST_F(Rencontre, PlusieursAttentesPrennentLeVerrouChacuneASonTour)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    int verrou =
        open((dossier / "donnee" / FICHIER_VERROU).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(verrou, 0);
    ASSERT_EQ(flock(verrou, LOCK_EX), 0);
    std::vector<Processus> caisses;
    for (int i = 0; i < 3; ++i) {
        caisses.push_back(lancer(dossier));
        ecrire(caisses.back(), kiosque(1).avant + "0\n");
    }
    for (Processus& p : caisses) {
        EXPECT_TRUE(attendreErreurs(p, ATTENTE_VERROU)) << p.erreursRecues;
    }
    EXPECT_EQ(contenu("client.txt"), registre({{1, 0}}));
    close(verrou);
    for (Processus& p : caisses) {
        EXPECT_EQ(finir(p), 0);
        EXPECT_EQ(p.erreursRecues, ATTENTE_VERROU);
    }
    EXPECT_EQ(contenu("client.txt"), registre({{1, 9}}));
}

// Un registre creux d'un gigaoctet (un enregistrement, puis des octets nuls) n'est ni copié
// en .bak ni remplacé : la caisse le dit, finit vite, avec le statut 1.
TEST_F(Rencontre, UnFichierTropGrandNEstNiCopieNiRemplace)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    fs::resize_file(dossier / "donnee" / "client.txt", 1LL << 30);
    auto debut = std::chrono::steady_clock::now();
    Issue i = executer(kiosque(1).avant + "0\n");
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, illisible("client.txt", 2) +
                             "donnee/client.txt dépasse 1 Mio : ce n'est pas un fichier de "
                             "données de magasin ; il n'est ni copié ni remplacé.\n"
                             "fopen: File too large\n");
    EXPECT_FALSE(fs::exists(dossier / "donnee" / "client.txt.bak"));
    EXPECT_EQ(fs::file_size(dossier / "donnee" / "client.txt"), 1ULL << 30);
}

// Le nom d'un temporaire est tiré au hasard, et tiré de nouveau s'il est pris : un lien
// planté au nom que la sauvegarde tire d'abord n'est ni suivi ni effacé, et la sauvegarde se
// fait quand même.
TEST_F(Rencontre, UnNomDeTemporaireOccupeEstTireDeNouveau)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    ecrireFichier(dossier / "victime", "intacte");
    const fs::path piege = dossier / "donnee" / "client.txt.0000000000000000.tmp";
    fs::create_symlink(dossier / "victime", piege);
    Processus p = lancer(dossier, {.environnement = avecCale({{"MAGASIN_HASARD_FIXE", "1"}})});
    ecrire(p, kiosque(1).avant + "0\n");
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(contenu("client.txt"), registre({{1, 3}}));
    EXPECT_EQ(lireFichier(dossier / "victime"), "intacte");
    EXPECT_TRUE(fs::is_symlink(piege));
}

// Ce que la caisse ne peut pas enregistrer n'est jamais annoncé comme fait : un registre
// devenu dossier, une cagnotte dont la fusion sortirait des flottants.
TEST_F(Rencontre, LaCaisseNAnnonceQueCeQuiEstEnregistre)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 5}}));
    Seance deduction = {"2\n1\n0\n100\n100\n2\n10\n1\n9\n1\n", MONTANT, 1, "2\n"};
    Issue i = lacherApres(deduction, [&] {
        fs::remove(dossier / "donnee" / "client.txt");
        fs::create_directories(dossier / "donnee" / "client.txt" / "dedans");
    });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "fopen: Is a directory\n");
    EXPECT_TRUE(i.sortie.ends_with(MONTANT + AU_REVOIR)) << i.sortie;
    fs::remove_all(dossier / "donnee" / "client.txt");

    poser("client.txt", registre({{1, 5}}));
    poser("articles.txt", brut("6 0 0 1e30\n"));                              // un crédit de 1e29
    const std::string maximum = "340282346638528859811704183484516925440.00"; // FLT_MAX
    Seance cher = {"2\n1\n0\n100\n100\n2\n6\n1\n9\n", QUESTION_CAISSE, 1, "0\n"};
    i = lacherApres(cher, [&] { poser("client.txt", "1 " + maximum + " 0\n"); });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Cagnotte du client 1 trop élevée : les crédits de cette séance n'ont "
                         "pas pu être enregistrés.\n");
    EXPECT_EQ(contenu("client.txt"), "1 " + maximum + " 0\n");
}

// Un responsable dont seule la sauvegarde du registre échoue finit avec le statut 1.
TEST_F(Rencontre, SeuleLaSauvegardeDuRegistreEchoue)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    Issue i = lacherApres({"1\n8\n7\n", MENU, 2, "9\n"}, [&] {
        fs::remove(dossier / "donnee" / "client.txt");
        fs::create_directories(dossier / "donnee" / "client.txt" / "dedans");
    });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "fopen: Is a directory\n");
    EXPECT_TRUE(i.sortie.ends_with(MENU + FIN_RESP)) << i.sortie;
    fs::remove_all(dossier / "donnee" / "client.txt");
}

// Une suppression qui n'a rien trouvé ne laisse pas de trace : rejouée plus tard, elle
// effacerait l'article qu'une autre séance a ajouté sous cette référence. Ici, elle reste en
// attente (le catalogue est devenu un dossier) pendant que l'autre ajoute l'article 77.
TEST_F(Rencontre, UneSuppressionRateeNeLaissePasDeTrace)
{
    poser("client.txt", "");
    poser("articles.txt", TROIS);
    fs::path fichier = dossier / "donnee" / "articles.txt";
    Processus p = bureauSansCatalogue();
    ecrire(p, "6\n77\n");
    ASSERT_TRUE(attendre(p, MENU)) << p.recu;
    fs::remove(fichier);
    const std::string avec77 = TROIS + catalogue({{77, 7, 8, 9}});
    poser("articles.txt", avec77);
    ecrire(p, "5\n40\n1\n2\n3\n9\n");
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(p.erreursRecues, "\t Article non trouvé.\n");
    EXPECT_EQ(contenu("articles.txt"), avec77 + catalogue({{40, 1, 2, 3}}));
}

// Deux séances qui suppriment le même article : rien n'est perdu, rien n'est dit.
TEST_F(Rencontre, DeuxSuppressionsDuMemeArticle)
{
    poser("client.txt", "");
    poser("articles.txt", TROIS);
    Issue i = lacherApres({"1\n", MENU, 1, "6\n10\n9\n"},
                          [&] { EXPECT_EQ(executer("1\n6\n10\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_TRUE(i.sortie.ends_with(MENU + FIN_RESP)) << i.sortie;
    EXPECT_EQ(contenu("articles.txt"), catalogue({A20, A30}));
}

// Une déduction enregistrée alors qu'un autre changement n'a pas pu entrer (la cagnotte du
// fichier est devenue trop grande pour recevoir les crédits) est confirmée ; le statut dit
// le changement perdu.
TEST_F(Rencontre, UneDeductionEnregistreeEstConfirmeeMemeSiUnCreditNEntrePas)
{
    poser("articles.txt", brut("6 0 0 1e30\n")); // un crédit de 1e29
    poser("client.txt", registre({{1, 5}}));
    const std::string maximum = "340282346638528859811704183484516925440.00"; // FLT_MAX
    Seance deduction = {"2\n1\n0\n100\n100\n2\n6\n1\n9\n1\n", MONTANT, 1, "1\n"};
    Issue i = lacherApres(deduction, [&] { poser("client.txt", "1 " + maximum + " 0\n"); });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Cagnotte du client 1 trop élevée : les crédits de cette séance n'ont "
                         "pas pu être enregistrés.\n");
    EXPECT_TRUE(
        i.sortie.ends_with(MONTANT + "Le montant a été déduit de votre cagnotte.\nAu revoir !\n"))
        << i.sortie;
    EXPECT_EQ(contenu("client.txt"), "1 " + maximum + " 0\n");
}

// Des cagnottes non finies dans le fichier : une cagnotte chargée infinie n'a pas de
// changement à porter, la cagnotte du fichier reste ; une cagnotte devenue infinie depuis le
// chargement le reste, sans un mot.
TEST_F(Rencontre, CagnottesNonFinies)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", "1 inf 0\n");
    Issue i = lacherApres(kiosque(1), [&] { poser("client.txt", registre({{1, 5}})); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(contenu("client.txt"), registre({{1, 5}}));

    poser("client.txt", registre({{1, 0}}));
    i = lacherApres(kiosque(1), [&] { poser("client.txt", "1 inf 0\n"); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(contenu("client.txt"), "1 inf 0\n");
}

// Un client disparu du fichier qui ne peut pas y revenir (le registre est plein) : le
// statut le dit.
TEST_F(Rencontre, UnClientDisparuSansPlaceFinitEnEchec)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    std::vector<Client> autres;
    for (int n = 2; n < 2 + CAPACITE_TABLE; ++n) {
        autres.push_back({n, 0});
    }
    Issue i = lacherApres(kiosque(1), [&] { poser("client.txt", registre(autres)); });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Registre plein : le client 1 n'a pas pu être inscrit.\n");
    EXPECT_EQ(contenu("client.txt"), registre(autres));
}

} // namespace
