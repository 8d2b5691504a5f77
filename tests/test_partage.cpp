// Plusieurs exécutions sur un même donnee/, comme dans un magasin à plusieurs terminaux :
// chacune est tenue à sa dernière invite, puis toutes sont lâchées ensemble, tour après
// tour, pour que leurs sauvegardes se rencontrent. Après chaque tour : aucun crédit ni client
// perdu, aucune cagnotte dépensée deux fois, des fichiers au format du programme, des
// comptes rendus vrais et rien d'autre dans donnee/.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int TOURS = 25;

const std::string MENU = "+\nVous choisissez: ";
const std::string QUESTION_CAISSE =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
const std::string MONTANT = "Entrez le montant à déduire de votre cagnotte : ";

// Une exécution du tour : ce qu'elle reçoit d'abord, l'invite où elle attend (et combien de
// fois elle l'aura vue), puis la réponse qui la lâche.
struct Seance {
    std::string avant;
    std::string invite;
    int fois;
    std::string lacher;
};

struct Issue {
    int statut;
    std::string sortie;
    std::string erreurs;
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

    std::vector<std::string> noms()
    {
        std::vector<std::string> liste;
        for (const auto& e : fs::directory_iterator(dossier / "donnee")) {
            liste.push_back(e.path().filename().string());
        }
        std::sort(liste.begin(), liste.end());
        return liste;
    }

    // Lance toutes les séances, attend que chacune soit à son invite, puis les lâche
    // ensemble et recueille ce qu'elles laissent.
    std::vector<Issue> tour(const std::vector<Seance>& seances)
    {
        std::vector<Processus> processus;
        for (const Seance& s : seances) {
            processus.push_back(lancer(dossier));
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

std::string registre(const std::vector<std::pair<int, double>>& lignes)
{
    std::string texte;
    for (auto [numero, cagnotte] : lignes) {
        char ligne[64];
        std::snprintf(ligne, sizeof ligne, "%d %.2f 0\n", numero, cagnotte);
        texte += ligne;
    }
    return texte;
}

const std::string CATALOGUE = "\t 10\t  1.00\t 1.00\t 10.00\n\t 20\t  1.00\t 1.00\t 20.00\n";

TEST_F(Partage, KiosquesSurLeMemeClientEtSurDesClientsDifferents)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}, {2, 0}, {3, 0}}));
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        for (const Issue& i : tour({kiosque(1), kiosque(1), kiosque(2), kiosque(3)})) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_TRUE(i.sortie.ends_with(QUESTION_CAISSE + "Au revoir !\n")) << i.sortie;
            EXPECT_EQ(i.erreurs, "");
        }
        ASSERT_EQ(contenu("client.txt"), registre({{1, 6.0 * t}, {2, 3.0 * t}, {3, 3.0 * t}}))
            << "tour " << t;
        EXPECT_EQ(contenu("articles.txt"), CATALOGUE);
        EXPECT_EQ(noms(), (std::vector<std::string>{"articles.txt", "client.txt"}));
    }
}

// Le responsable inscrit deux clients pendant que trois kiosques passent en caisse.
TEST_F(Partage, InscriptionsPendantLesPassagesEnCaisse)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}, {2, 0}}));
    std::vector<std::pair<int, double>> attendu = {{1, 0}, {2, 0}};
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        int a = 100 + 2 * t;
        int b = a + 1;
        Seance responsable = {"1\n8\n" + std::to_string(a) + "\n8\n" + std::to_string(b) + "\n",
                              MENU, 3, "9\n"};
        std::vector<Issue> issues = tour({responsable, kiosque(1), kiosque(2), kiosque(1)});
        EXPECT_TRUE(issues[0].sortie.ends_with(
            "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n"))
            << issues[0].sortie;
        for (const Issue& i : issues) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_EQ(i.erreurs, "");
        }
        attendu[0].second += 6;
        attendu[1].second += 3;
        attendu.push_back({a, 0});
        attendu.push_back({b, 0});
        ASSERT_EQ(contenu("client.txt"), registre(attendu)) << "tour " << t;
        EXPECT_EQ(noms(), (std::vector<std::string>{"articles.txt", "client.txt"}));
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
            deduites += i.sortie.ends_with("Le montant a été déduit de votre cagnotte.\n"
                                           "Au revoir !\n");
            refusees += i.sortie.ends_with(
                "Cagnotte insuffisante. Impossible de déduire la cagnotte.\nAu revoir !\n");
        }
        EXPECT_EQ(deduites, 1) << "tour " << t;
        EXPECT_EQ(refusees, 1) << "tour " << t;
        ASSERT_EQ(contenu("client.txt"), registre({{1, 0}, {2, 5}})) << "tour " << t;
    }
}

// Quatre responsables ajoutent chacun un article et quittent ensemble : le dernier à
// sauvegarder l'emporte, chacun des autres voit sa version gardée en .bak par le suivant, et
// chaque compte rendu est vrai.
TEST_F(Partage, ResponsablesQuiSauvegardentEnsemble)
{
    const std::string base = "\t 1\t  1.00\t 1.00\t 1.00\n";
    poser("client.txt", "");
    auto avecArticle = [&](int ref) {
        return base + "\t " + std::to_string(ref) + "\t  2.00\t 2.00\t 2.00\n";
    };
    for (int t = 1; t <= TOURS && !HasFailure(); ++t) {
        poser("articles.txt", base);
        fs::remove(dossier / "donnee" / "articles.txt.bak");
        std::vector<Seance> seances;
        for (int r = 0; r < 4; ++r) {
            seances.push_back({"1\n5\n" + std::to_string(100 + r) + "\n2\n2\n2\n", MENU, 2, "9\n"});
        }
        const std::string conserve =
            "Ancien contenu de donnee/articles.txt conservé dans donnee/articles.txt.bak\n";
        int conserves = 0;
        for (const Issue& i : tour(seances)) {
            EXPECT_EQ(i.statut, 0);
            EXPECT_TRUE(i.sortie.ends_with("Sauvegarde des articles effectuée.\nAu revoir !\n"));
            EXPECT_TRUE(i.erreurs.empty() || i.erreurs == conserve) << i.erreurs;
            conserves += i.erreurs == conserve;
        }
        EXPECT_EQ(conserves, 3) << "tour " << t;
        std::string final = contenu("articles.txt");
        std::string copie = contenu("articles.txt.bak");
        int gagnant = -1;
        int garde = -1;
        for (int r = 0; r < 4; ++r) {
            gagnant = final == avecArticle(100 + r) ? r : gagnant;
            garde = copie == avecArticle(100 + r) ? r : garde;
        }
        EXPECT_NE(gagnant, -1) << final;
        EXPECT_NE(garde, -1) << copie;
        EXPECT_NE(gagnant, garde);
        EXPECT_EQ(noms(),
                  (std::vector<std::string>{"articles.txt", "articles.txt.bak", "client.txt"}));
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
// devenu plein laisse dehors, nommés un à un, les clients qui n'y tiennent plus.
TEST_F(Rencontre, InscriptionsQuiNeTrouventPasPlace)
{
    poser("articles.txt", CATALOGUE);
    poser("client.txt", registre({{1, 0}}));
    Seance inscrit50 = {"1\n8\n50\n", MENU, 2, "9\n"};
    Issue i = lacherApres(inscrit50, [&] { EXPECT_EQ(executer("1\n8\n50\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "Client 50 déjà inscrit entre-temps : il n'est pas inscrit deux fois.\n");
    EXPECT_TRUE(i.sortie.ends_with("Sauvegarde des clients effectuée.\nAu revoir !\n"));
    EXPECT_EQ(contenu("client.txt"), registre({{1, 0}, {50, 0}}));

    std::vector<std::pair<int, double>> lignes;
    for (int n = 1; n <= 98; ++n) {
        lignes.push_back({n, 0});
    }
    poser("client.txt", registre(lignes));
    Seance deux = {"1\n8\n200\n8\n201\n", MENU, 3, "9\n"};
    i = lacherApres(deux, [&] { EXPECT_EQ(executer("1\n8\n300\n8\n301\n9\n").statut, 0); });
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Registre plein : le client 200 n'a pas pu être enregistré.\n"
                         "Registre plein : le client 201 n'a pas pu être enregistré.\n");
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
    EXPECT_TRUE(i.sortie.ends_with(MENU + "Au revoir !\n"));
    EXPECT_TRUE(fs::is_directory(dossier / "donnee" / "articles.txt" / "dedans"));
}

} // namespace
