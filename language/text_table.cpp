#include "language/text_table.h"

// Texts the settings windows look up without an entry are shown in German in
// every language: "Seite anlegen", "Auf die Seite", "Seite löschen", "Seiten",
// "Symbol", "Name der Seite", "Name des Buttons", "Programmbild", the chord
// well's prompts and the symbol picker's texts. Keep them out of this table.

namespace {

// clang-format off
constexpr TextTable::Row kRows[] = {
    {"Sprache",
     {"Language",  // en
      "语言",  // zh-Hans
      "भाषा",  // hi
      "Idioma",  // es
      "Langue",  // fr
      "اللغة",  // ar
      "ভাষা",  // bn
      "Idioma",  // pt-BR
      "Язык",  // ru
      "زبان",  // ur
      "Bahasa",  // id
      "言語"}},  // ja
    {"Systemsprache",
     {"System language",  // en
      "系统语言",  // zh-Hans
      "सिस्टम भाषा",  // hi
      "Idioma del sistema",  // es
      "Langue du système",  // fr
      "لغة النظام",  // ar
      "সিস্টেমের ভাষা",  // bn
      "Idioma do sistema",  // pt-BR
      "Язык системы",  // ru
      "سسٹم کی زبان",  // ur
      "Bahasa sistem",  // id
      "システムの言語"}},  // ja
    {"Verbunden",
     {"Connected",  // en
      "已连接",  // zh-Hans
      "कनेक्ट है",  // hi
      "Conectado",  // es
      "Connecté",  // fr
      "متصل",  // ar
      "সংযুক্ত",  // bn
      "Conectado",  // pt-BR
      "Подключено",  // ru
      "منسلک",  // ur
      "Terhubung",  // id
      "接続済み"}},  // ja
    {"Verbunden mit %@",
     {"Connected to %@",  // en
      "已连接到 %@",  // zh-Hans
      "%@ से कनेक्ट है",  // hi
      "Conectado a %@",  // es
      "Connecté à %@",  // fr
      "متصل بـ %@",  // ar
      "%@-এর সাথে সংযুক্ত",  // bn
      "Conectado a %@",  // pt-BR
      "Подключено к %@",  // ru
      "%@ سے منسلک",  // ur
      "Terhubung ke %@",  // id
      "%@ に接続"}},  // ja
    {"Bereit über Bluetooth",
     {"Ready over Bluetooth",  // en
      "蓝牙已就绪",  // zh-Hans
      "ब्लूटूथ पर तैयार",  // hi
      "Listo vía Bluetooth",  // es
      "Prêt via Bluetooth",  // fr
      "جاهز عبر البلوتوث",  // ar
      "ব্লুটুথে প্রস্তুত",  // bn
      "Pronto via Bluetooth",  // pt-BR
      "Готово к работе по Bluetooth",  // ru
      "بلوٹوتھ پر تیار",  // ur
      "Siap lewat Bluetooth",  // id
      "Bluetooth で待機中"}},  // ja
    {"Bluetooth wird gestartet",
     {"Starting Bluetooth",  // en
      "正在启动蓝牙",  // zh-Hans
      "ब्लूटूथ शुरू हो रहा है",  // hi
      "Iniciando Bluetooth",  // es
      "Démarrage du Bluetooth",  // fr
      "جارٍ تشغيل البلوتوث",  // ar
      "ব্লুটুথ চালু হচ্ছে",  // bn
      "Iniciando o Bluetooth",  // pt-BR
      "Запуск Bluetooth",  // ru
      "بلوٹوتھ شروع ہو رہا ہے",  // ur
      "Memulai Bluetooth",  // id
      "Bluetooth を起動中"}},  // ja
    {"Koppelcode %@",
     {"Pairing code %@",  // en
      "配对码 %@",  // zh-Hans
      "पेयरिंग कोड %@",  // hi
      "Código de emparejamiento %@",  // es
      "Code d’appairage %@",  // fr
      "رمز الاقتران %@",  // ar
      "পেয়ারিং কোড %@",  // bn
      "Código de pareamento %@",  // pt-BR
      "Код сопряжения %@",  // ru
      "پیئرنگ کوڈ %@",  // ur
      "Kode pemasangan %@",  // id
      "ペアリングコード %@"}},  // ja
    {"Code erneuern",
     {"New code",  // en
      "新配对码",  // zh-Hans
      "नया कोड",  // hi
      "Código nuevo",  // es
      "Nouveau code",  // fr
      "رمز جديد",  // ar
      "নতুন কোড",  // bn
      "Novo código",  // pt-BR
      "Новый код",  // ru
      "نیا کوڈ",  // ur
      "Kode baru",  // id
      "新しいコード"}},  // ja
    {"Kopplungen lösen",
     {"Forget phones",  // en
      "忘记手机",  // zh-Hans
      "फ़ोन भूलें",  // hi
      "Olvidar teléfonos",  // es
      "Oublier les téléphones",  // fr
      "نسيان الهواتف",  // ar
      "ফোনগুলো ভুলে যান",  // bn
      "Esquecer celulares",  // pt-BR
      "Забыть телефоны",  // ru
      "فون بھول جائیں",  // ur
      "Lupakan ponsel",  // id
      "スマートフォンの登録を解除"}},  // ja
    {"Widgets",
     {"Widgets",  // en
      "小组件",  // zh-Hans
      "विजेट",  // hi
      "Widgets",  // es
      "Widgets",  // fr
      "الأدوات",  // ar
      "উইজেট",  // bn
      "Widgets",  // pt-BR
      "Виджеты",  // ru
      "ویجٹس",  // ur
      "Widget",  // id
      "ウィジェット"}},  // ja
    {"Ein Haken setzt das Widget auf das Raster. Ziehen verschiebt es, der Punkt in der Ecke ändert Breite und Höhe. Auf dem Handy lässt sich die Seite nach unten schieben.",
     {"A tick places the widget on the grid. Drag moves it, the corner dot changes the size. The phone page scrolls down.",  // en
      "勾选即可将小组件放到网格上。拖动可移动它，角上的圆点可调整大小。手机上的页面可以向下滚动。",  // zh-Hans
      "टिक लगाने से विजेट ग्रिड पर आ जाता है। खींचने से वह खिसकता है, कोने का बिंदु उसका आकार बदलता है। फ़ोन पर पेज नीचे स्क्रॉल होता है।",  // hi
      "Una marca coloca el widget en la cuadrícula. Arrástralo para moverlo; el punto de la esquina cambia el tamaño. En el teléfono, la página se desplaza hacia abajo.",  // es
      "Une coche place le widget sur la grille. Faites-le glisser pour le déplacer ; le point du coin change sa taille. Sur le téléphone, la page défile vers le bas.",  // fr
      "علامة الاختيار تضع الأداة على الشبكة. اسحبها لتحريكها، والنقطة في الزاوية تغيّر حجمها. صفحة الهاتف تُمرَّر إلى الأسفل.",  // ar
      "টিক দিলে উইজেটটি গ্রিডে বসে। টেনে সরানো যায়, কোণের বিন্দু আকার বদলায়। ফোনে পাতাটি নিচের দিকে স্ক্রল করা যায়।",  // bn
      "Uma marca coloca o widget na grade. Arraste para movê-lo; o ponto no canto muda o tamanho. No celular, a página rola para baixo.",  // pt-BR
      "Флажок ставит виджет на сетку. Перетаскивание перемещает его, точка в углу меняет размер. На телефоне страница прокручивается вниз.",  // ru
      "ٹک لگانے سے ویجٹ گرڈ پر آ جاتا ہے۔ گھسیٹنے سے یہ ہلتا ہے، کونے کا نقطہ سائز بدلتا ہے۔ فون پر صفحہ نیچے اسکرول ہوتا ہے۔",  // ur
      "Centang menaruh widget di kisi. Seret untuk memindahkannya, titik di sudut mengubah ukurannya. Halaman di ponsel dapat digulir ke bawah.",  // id
      "チェックを入れるとウィジェットがグリッドに置かれます。ドラッグで移動し、角の点でサイズを変えます。スマートフォンではページを下にスクロールできます。"}},  // ja
    {"Keine Widgets",
     {"No widgets",  // en
      "没有小组件",  // zh-Hans
      "कोई विजेट नहीं",  // hi
      "Sin widgets",  // es
      "Aucun widget",  // fr
      "لا توجد أدوات",  // ar
      "কোনো উইজেট নেই",  // bn
      "Nenhum widget",  // pt-BR
      "Нет виджетов",  // ru
      "کوئی ویجٹ نہیں",  // ur
      "Tidak ada widget",  // id
      "ウィジェットはありません"}},  // ja
    {"Suchen",
     {"Search",  // en
      "搜索",  // zh-Hans
      "खोजें",  // hi
      "Buscar",  // es
      "Rechercher",  // fr
      "بحث",  // ar
      "খুঁজুন",  // bn
      "Buscar",  // pt-BR
      "Поиск",  // ru
      "تلاش",  // ur
      "Cari",  // id
      "検索"}},  // ja
    {"Programme zuordnen",
     {"Assign programs",  // en
      "分配程序",  // zh-Hans
      "प्रोग्राम असाइन करें",  // hi
      "Asignar programas",  // es
      "Attribuer des programmes",  // fr
      "تعيين البرامج",  // ar
      "প্রোগ্রাম বরাদ্দ করুন",  // bn
      "Atribuir programas",  // pt-BR
      "Назначить программы",  // ru
      "پروگرام تفویض کریں",  // ur
      "Tetapkan program",  // id
      "プログラムを割り当て"}},  // ja
    {"Freigabe öffnen",
     {"Open permission",  // en
      "打开权限设置",  // zh-Hans
      "अनुमति खोलें",  // hi
      "Abrir permiso",  // es
      "Ouvrir l’autorisation",  // fr
      "فتح الإذن",  // ar
      "অনুমতি খুলুন",  // bn
      "Abrir permissão",  // pt-BR
      "Открыть разрешение",  // ru
      "اجازت کھولیں",  // ur
      "Buka izin",  // id
      "権限を開く"}},  // ja
    {"Beenden",
     {"Quit",  // en
      "退出",  // zh-Hans
      "बंद करें",  // hi
      "Salir",  // es
      "Quitter",  // fr
      "إنهاء",  // ar
      "বন্ধ করুন",  // bn
      "Sair",  // pt-BR
      "Выйти",  // ru
      "بند کریں",  // ur
      "Keluar",  // id
      "終了"}},  // ja
    {"OK",
     {"OK",  // en
      "好",  // zh-Hans
      "ठीक है",  // hi
      "Aceptar",  // es
      "OK",  // fr
      "حسنًا",  // ar
      "ঠিক আছে",  // bn
      "OK",  // pt-BR
      "ОК",  // ru
      "ٹھیک ہے",  // ur
      "OK",  // id
      "OK"}},  // ja
    {"Verbinde das Handy. Die Haken gelten für dieses Smartphone.",
     {"Connect the phone. The ticks belong to that phone.",  // en
      "请连接手机。勾选只对这部手机有效。",  // zh-Hans
      "फ़ोन कनेक्ट करें। टिक इसी फ़ोन के लिए हैं।",  // hi
      "Conecta el teléfono. Las marcas son para ese teléfono.",  // es
      "Connectez le téléphone. Les coches valent pour ce téléphone.",  // fr
      "صِل الهاتف. علامات الاختيار خاصة بهذا الهاتف.",  // ar
      "ফোনটি সংযুক্ত করুন। টিকগুলো শুধু এই ফোনের জন্য।",  // bn
      "Conecte o celular. As marcas valem para esse celular.",  // pt-BR
      "Подключите телефон. Флажки относятся к этому телефону.",  // ru
      "فون منسلک کریں۔ ٹک اسی فون کے لیے ہیں۔",  // ur
      "Hubungkan ponsel. Centang berlaku untuk ponsel itu.",  // id
      "スマートフォンを接続してください。チェックはそのスマートフォン用です。"}},  // ja
    {"Buttons für %@. Ein anderer Rechner behält seine eigene Auswahl.",
     {"Buttons for %@. Another computer keeps its own set.",  // en
      "%@ 的按钮。其他电脑保留各自的选择。",  // zh-Hans
      "%@ के बटन। दूसरा कंप्यूटर अपना चयन अलग रखता है।",  // hi
      "Botones para %@. Otro ordenador conserva su propia selección.",  // es
      "Boutons pour %@. Un autre ordinateur garde sa propre sélection.",  // fr
      "أزرار %@. يحتفظ أي حاسوب آخر باختياره الخاص.",  // ar
      "%@-এর বোতাম। অন্য কম্পিউটার নিজের পছন্দ রাখে।",  // bn
      "Botões para %@. Outro computador mantém a própria seleção.",  // pt-BR
      "Кнопки для %@. Другой компьютер хранит свой набор.",  // ru
      "%@ کے بٹن۔ دوسرا کمپیوٹر اپنا انتخاب الگ رکھتا ہے۔",  // ur
      "Tombol untuk %@. Komputer lain menyimpan pilihannya sendiri.",  // id
      "%@ のボタン。ほかのコンピュータは独自の選択を保持します。"}},  // ja
    {"Auf diesem Mac wurden keine Programme gefunden.",
     {"No programs were found on this Mac.",  // en
      "在这台 Mac 上没有找到程序。",  // zh-Hans
      "इस Mac पर कोई प्रोग्राम नहीं मिला।",  // hi
      "No se encontraron programas en este Mac.",  // es
      "Aucun programme trouvé sur ce Mac.",  // fr
      "لم يُعثر على أي برامج على جهاز Mac هذا.",  // ar
      "এই Mac-এ কোনো প্রোগ্রাম পাওয়া যায়নি।",  // bn
      "Nenhum programa foi encontrado neste Mac.",  // pt-BR
      "На этом Mac программы не найдены.",  // ru
      "اس Mac پر کوئی پروگرام نہیں ملا۔",  // ur
      "Tidak ada program yang ditemukan di Mac ini.",  // id
      "この Mac にプログラムが見つかりませんでした。"}},  // ja
    {"Die Freigabe gilt nicht für diese Version",
     {"Permission does not cover this version",  // en
      "权限不适用于此版本",  // zh-Hans
      "अनुमति इस संस्करण पर लागू नहीं होती",  // hi
      "El permiso no cubre esta versión",  // es
      "L’autorisation ne couvre pas cette version",  // fr
      "الإذن لا يشمل هذا الإصدار",  // ar
      "অনুমতিটি এই সংস্করণে প্রযোজ্য নয়",  // bn
      "A permissão não vale para esta versão",  // pt-BR
      "Разрешение не действует для этой версии",  // ru
      "اجازت اس ورژن پر لاگو نہیں",  // ur
      "Izin tidak berlaku untuk versi ini",  // id
      "権限はこのバージョンには適用されません"}},  // ja
    {"Schalte ZantovelBluetooth in Gerätesteuerung und Datenzugriff ein. Beende danach das Programm und öffne es neu. Erst dann kommt der Text an.",
     {"Turn on ZantovelBluetooth under device control. Then quit the program and open it again. Only then does the text arrive.",  // en
      "请在设备控制中打开 ZantovelBluetooth。然后退出程序并重新打开。之后文字才会送达。",  // zh-Hans
      "डिवाइस नियंत्रण में ZantovelBluetooth चालू करें। फिर प्रोग्राम बंद करके दोबारा खोलें। तभी टेक्स्ट पहुँचेगा।",  // hi
      "Activa ZantovelBluetooth en el control del dispositivo. Después cierra el programa y ábrelo de nuevo. Solo entonces llegará el texto.",  // es
      "Activez ZantovelBluetooth dans le contrôle de l’appareil. Quittez ensuite le programme et rouvrez-le. Ce n’est qu’alors que le texte arrive.",  // fr
      "فعّل ZantovelBluetooth ضمن التحكم في الجهاز. ثم أغلق البرنامج وافتحه من جديد. عندها فقط يصل النص.",  // ar
      "ডিভাইস নিয়ন্ত্রণে ZantovelBluetooth চালু করুন। তারপর প্রোগ্রামটি বন্ধ করে আবার খুলুন। তখনই লেখা পৌঁছাবে।",  // bn
      "Ative o ZantovelBluetooth no controle do dispositivo. Depois feche o programa e abra-o de novo. Só então o texto chega.",  // pt-BR
      "Включите ZantovelBluetooth в управлении устройством. Затем закройте программу и откройте её снова. Только после этого текст будет приходить.",  // ru
      "ڈیوائس کنٹرول میں ZantovelBluetooth آن کریں۔ پھر پروگرام بند کر کے دوبارہ کھولیں۔ تبھی متن پہنچے گا۔",  // ur
      "Aktifkan ZantovelBluetooth di kontrol perangkat. Lalu tutup program dan buka lagi. Baru setelah itu teks sampai.",  // id
      "デバイス制御で ZantovelBluetooth をオンにしてください。その後、プログラムを終了して開き直してください。そうすると文字が届くようになります。"}},  // ja
    {"Einstellungen öffnen",
     {"Open Settings",  // en
      "打开设置",  // zh-Hans
      "सेटिंग्स खोलें",  // hi
      "Abrir Ajustes",  // es
      "Ouvrir les réglages",  // fr
      "فتح الإعدادات",  // ar
      "সেটিংস খুলুন",  // bn
      "Abrir Ajustes",  // pt-BR
      "Открыть настройки",  // ru
      "سیٹنگز کھولیں",  // ur
      "Buka Pengaturan",  // id
      "設定を開く"}},  // ja
    {"Später",
     {"Later",  // en
      "稍后",  // zh-Hans
      "बाद में",  // hi
      "Más tarde",  // es
      "Plus tard",  // fr
      "لاحقًا",  // ar
      "পরে",  // bn
      "Mais tarde",  // pt-BR
      "Позже",  // ru
      "بعد میں",  // ur
      "Nanti",  // id
      "後で"}},  // ja
    {"Alle Programme",
     {"All programs",  // en
      "所有程序",  // zh-Hans
      "सभी प्रोग्राम",  // hi
      "Todos los programas",  // es
      "Tous les programmes",  // fr
      "كل البرامج",  // ar
      "সব প্রোগ্রাম",  // bn
      "Todos os programas",  // pt-BR
      "Все программы",  // ru
      "تمام پروگرام",  // ur
      "Semua program",  // id
      "すべてのプログラム"}},  // ja
    {"Ausgewählt",
     {"Selected",  // en
      "已选择",  // zh-Hans
      "चुने गए",  // hi
      "Seleccionados",  // es
      "Sélectionnés",  // fr
      "المحدد",  // ar
      "নির্বাচিত",  // bn
      "Selecionados",  // pt-BR
      "Выбрано",  // ru
      "منتخب",  // ur
      "Dipilih",  // id
      "選択済み"}},  // ja
    {"Noch nichts ausgewählt.",
     {"Nothing selected yet.",  // en
      "尚未选择任何内容。",  // zh-Hans
      "अभी कुछ नहीं चुना गया है।",  // hi
      "Aún no hay nada seleccionado.",  // es
      "Rien n’est encore sélectionné.",  // fr
      "لم يُحدَّد شيء بعد.",  // ar
      "এখনও কিছু নির্বাচন করা হয়নি।",  // bn
      "Nada selecionado ainda.",  // pt-BR
      "Пока ничего не выбрано.",  // ru
      "ابھی کچھ منتخب نہیں ہوا۔",  // ur
      "Belum ada yang dipilih.",  // id
      "まだ何も選択されていません。"}},  // ja
    {"Makros",
     {"Macros",  // en
      "宏",  // zh-Hans
      "मैक्रो",  // hi
      "Macros",  // es
      "Macros",  // fr
      "وحدات الماكرو",  // ar
      "ম্যাক্রো",  // bn
      "Macros",  // pt-BR
      "Макросы",  // ru
      "میکروز",  // ur
      "Makro",  // id
      "マクロ"}},  // ja
    {"Vorschau",
     {"Preview",  // en
      "预览",  // zh-Hans
      "पूर्वावलोकन",  // hi
      "Vista previa",  // es
      "Aperçu",  // fr
      "معاينة",  // ar
      "প্রিভিউ",  // bn
      "Prévia",  // pt-BR
      "Предпросмотр",  // ru
      "پیش نظارہ",  // ur
      "Pratinjau",  // id
      "プレビュー"}},  // ja
    {"Leiser",
     {"Quieter",  // en
      "调低音量",  // zh-Hans
      "आवाज़ कम",  // hi
      "Bajar volumen",  // es
      "Moins fort",  // fr
      "خفض الصوت",  // ar
      "আওয়াজ কমান",  // bn
      "Mais baixo",  // pt-BR
      "Тише",  // ru
      "آواز کم",  // ur
      "Lebih pelan",  // id
      "音量を下げる"}},  // ja
    {"Lauter",
     {"Louder",  // en
      "调高音量",  // zh-Hans
      "आवाज़ ज़्यादा",  // hi
      "Subir volumen",  // es
      "Plus fort",  // fr
      "رفع الصوت",  // ar
      "আওয়াজ বাড়ান",  // bn
      "Mais alto",  // pt-BR
      "Громче",  // ru
      "آواز زیادہ",  // ur
      "Lebih keras",  // id
      "音量を上げる"}},  // ja
    {"Stumm",
     {"Mute",  // en
      "静音",  // zh-Hans
      "म्यूट",  // hi
      "Silenciar",  // es
      "Muet",  // fr
      "كتم الصوت",  // ar
      "নিঃশব্দ",  // bn
      "Mudo",  // pt-BR
      "Без звука",  // ru
      "خاموش",  // ur
      "Bisukan",  // id
      "消音"}},  // ja
    {"Wiedergabe",
     {"Play",  // en
      "播放",  // zh-Hans
      "चलाएँ",  // hi
      "Reproducir",  // es
      "Lecture",  // fr
      "تشغيل",  // ar
      "চালান",  // bn
      "Reproduzir",  // pt-BR
      "Воспроизведение",  // ru
      "چلائیں",  // ur
      "Putar",  // id
      "再生"}},  // ja
    {"Vorheriger Titel",
     {"Previous",  // en
      "上一首",  // zh-Hans
      "पिछला",  // hi
      "Anterior",  // es
      "Précédent",  // fr
      "السابق",  // ar
      "আগেরটি",  // bn
      "Anterior",  // pt-BR
      "Предыдущий",  // ru
      "پچھلا",  // ur
      "Sebelumnya",  // id
      "前へ"}},  // ja
    {"Nächster Titel",
     {"Next",  // en
      "下一首",  // zh-Hans
      "अगला",  // hi
      "Siguiente",  // es
      "Suivant",  // fr
      "التالي",  // ar
      "পরেরটি",  // bn
      "Próxima",  // pt-BR
      "Следующий",  // ru
      "اگلا",  // ur
      "Berikutnya",  // id
      "次へ"}},  // ja
    {"Dunkler",
     {"Dimmer",  // en
      "调暗",  // zh-Hans
      "रोशनी कम",  // hi
      "Menos brillo",  // es
      "Moins lumineux",  // fr
      "خفض السطوع",  // ar
      "আরও অনুজ্জ্বল",  // bn
      "Mais escuro",  // pt-BR
      "Темнее",  // ru
      "زیادہ مدھم",  // ur
      "Lebih redup",  // id
      "暗く"}},  // ja
    {"Shortkey-Seiten",
     {"Shortkey pages",  // en
      "快捷键页面",  // zh-Hans
      "शॉर्टकी पेज",  // hi
      "Páginas de atajos",  // es
      "Pages de raccourcis",  // fr
      "صفحات الاختصارات",  // ar
      "শর্টকি পাতা",  // bn
      "Páginas de atalhos",  // pt-BR
      "Страницы сочетаний",  // ru
      "شارٹ کی صفحات",  // ur
      "Halaman pintasan",  // id
      "ショートカットページ"}},  // ja
    {"Shortkey löschen",
     {"Delete shortkey",  // en
      "删除快捷键",  // zh-Hans
      "शॉर्टकी हटाएँ",  // hi
      "Eliminar atajo",  // es
      "Supprimer le raccourci",  // fr
      "حذف الاختصار",  // ar
      "শর্টকি মুছুন",  // bn
      "Apagar atalho",  // pt-BR
      "Удалить сочетание",  // ru
      "شارٹ کی حذف کریں",  // ur
      "Hapus pintasan",  // id
      "ショートカットを削除"}},  // ja
    {"Shortkeys",
     {"Shortkeys",  // en
      "快捷键",  // zh-Hans
      "शॉर्टकी",  // hi
      "Atajos",  // es
      "Raccourcis",  // fr
      "الاختصارات",  // ar
      "শর্টকি",  // bn
      "Atalhos",  // pt-BR
      "Сочетания клавиш",  // ru
      "شارٹ کیز",  // ur
      "Pintasan",  // id
      "ショートカット"}},  // ja
    {"Programmbild für den nächsten Shortkey. Eine Auswahl in der Liste behält das Symbol.",
     {"App icon for the next shortkey. A selected row keeps its symbol.",  // en
      "下一个快捷键使用程序图标。已选中的行保留其符号。",  // zh-Hans
      "अगली शॉर्टकी के लिए ऐप आइकन। चुनी गई पंक्ति अपना चिह्न रखती है।",  // hi
      "Icono de la app para el próximo atajo. Una fila seleccionada conserva su símbolo.",  // es
      "Icône de l’app pour le prochain raccourci. Une ligne sélectionnée garde son symbole.",  // fr
      "أيقونة التطبيق للاختصار التالي. يحتفظ الصف المحدد برمزه.",  // ar
      "পরের শর্টকির জন্য অ্যাপের আইকন। নির্বাচিত সারি তার প্রতীক রাখে।",  // bn
      "Ícone do app para o próximo atalho. Uma linha selecionada mantém seu símbolo.",  // pt-BR
      "Значок программы для следующего сочетания. Выбранная строка сохраняет свой символ.",  // ru
      "اگلی شارٹ کی کے لیے ایپ آئیکن۔ منتخب قطار اپنی علامت رکھتی ہے۔",  // ur
      "Ikon aplikasi untuk pintasan berikutnya. Baris yang dipilih tetap memakai simbolnya.",  // id
      "次のショートカットにはアプリのアイコンを使います。選択した行は記号をそのまま保ちます。"}},  // ja
    {"Heller",
     {"Brighter",  // en
      "调亮",  // zh-Hans
      "रोशनी ज़्यादा",  // hi
      "Más brillo",  // es
      "Plus lumineux",  // fr
      "رفع السطوع",  // ar
      "আরও উজ্জ্বল",  // bn
      "Mais claro",  // pt-BR
      "Ярче",  // ru
      "زیادہ روشن",  // ur
      "Lebih terang",  // id
      "明るく"}},  // ja
    {"Ort für Wetter und Sonne",
     {"Place for weather and sun",  // en
      "天气和日照的地点",  // zh-Hans
      "मौसम और सूर्य के लिए स्थान",  // hi
      "Lugar para el tiempo y el sol",  // es
      "Lieu pour la météo et le soleil",  // fr
      "المكان للطقس والشمس",  // ar
      "আবহাওয়া ও সূর্যের জন্য স্থান",  // bn
      "Local para clima e sol",  // pt-BR
      "Место для погоды и солнца",  // ru
      "موسم اور سورج کے لیے مقام",  // ur
      "Tempat untuk cuaca dan matahari",  // id
      "天気と日の出・日の入りの場所"}},  // ja
    {"Stadt",
     {"City",  // en
      "城市",  // zh-Hans
      "शहर",  // hi
      "Ciudad",  // es
      "Ville",  // fr
      "المدينة",  // ar
      "শহর",  // bn
      "Cidade",  // pt-BR
      "Город",  // ru
      "شہر",  // ur
      "Kota",  // id
      "都市"}},  // ja
    {"Ordner für den Fotorahmen",
     {"Folder for the photo frame",  // en
      "相框的文件夹",  // zh-Hans
      "फ़ोटो फ़्रेम के लिए फ़ोल्डर",  // hi
      "Carpeta para el marco de fotos",  // es
      "Dossier du cadre photo",  // fr
      "مجلد إطار الصور",  // ar
      "ফটো ফ্রেমের ফোল্ডার",  // bn
      "Pasta do porta-retratos",  // pt-BR
      "Папка для фоторамки",  // ru
      "فوٹو فریم کے لیے فولڈر",  // ur
      "Folder untuk bingkai foto",  // id
      "フォトフレームのフォルダ"}},  // ja
    {"Discord Anmeldung",
     {"Discord sign-in",  // en
      "Discord 登录",  // zh-Hans
      "Discord साइन-इन",  // hi
      "Inicio de sesión en Discord",  // es
      "Connexion à Discord",  // fr
      "تسجيل الدخول إلى Discord",  // ar
      "Discord সাইন-ইন",  // bn
      "Login no Discord",  // pt-BR
      "Вход в Discord",  // ru
      "Discord سائن اِن",  // ur
      "Masuk Discord",  // id
      "Discord へのサインイン"}},  // ja
    {"Die Discord-App muss auf diesem Rechner laufen. Nach dem Speichern erscheint dort die Freigabe.",
     {"The Discord app has to be running on this computer. After saving, Discord asks for approval.",  // en
      "Discord 应用必须在这台电脑上运行。保存后，Discord 会请求批准。",  // zh-Hans
      "Discord ऐप इस कंप्यूटर पर चलना चाहिए। सहेजने के बाद Discord मंज़ूरी माँगेगा।",  // hi
      "La app de Discord debe estar abierta en este ordenador. Al guardar, Discord pedirá aprobación.",  // es
      "L’app Discord doit être ouverte sur cet ordinateur. Après l’enregistrement, Discord demande votre accord.",  // fr
      "يجب أن يعمل تطبيق Discord على هذا الحاسوب. بعد الحفظ يطلب Discord الموافقة.",  // ar
      "এই কম্পিউটারে Discord অ্যাপ চালু থাকতে হবে। সংরক্ষণের পর Discord অনুমোদন চাইবে।",  // bn
      "O app do Discord precisa estar aberto neste computador. Depois de salvar, o Discord pede aprovação.",  // pt-BR
      "Приложение Discord должно быть запущено на этом компьютере. После сохранения Discord попросит подтверждение.",  // ru
      "Discord ایپ اس کمپیوٹر پر چل رہی ہونی چاہیے۔ محفوظ کرنے کے بعد Discord منظوری مانگے گا۔",  // ur
      "Aplikasi Discord harus berjalan di komputer ini. Setelah disimpan, Discord meminta persetujuan.",  // id
      "このコンピュータで Discord アプリが起動している必要があります。保存すると Discord が承認を求めます。"}},  // ja
    {"Kein Schlüsselbund erreichbar: Zugangsdaten brauchen einen Secret Service wie GNOME Keyring oder KWallet.",
     {"No keyring reachable: sign-in data needs a Secret Service such as GNOME Keyring or KWallet.",  // en
      "无法访问密钥环：登录信息需要 Secret Service，例如 GNOME Keyring 或 KWallet。",  // zh-Hans
      "कोई कीरिंग उपलब्ध नहीं: साइन-इन जानकारी के लिए GNOME Keyring या KWallet जैसी Secret Service चाहिए।",  // hi
      "No hay ningún llavero disponible: los datos de acceso necesitan un Secret Service como GNOME Keyring o KWallet.",  // es
      "Aucun trousseau accessible : les identifiants ont besoin d’un Secret Service comme GNOME Keyring ou KWallet.",  // fr
      "لا تتوفر سلسلة مفاتيح: تحتاج بيانات تسجيل الدخول إلى Secret Service مثل GNOME Keyring أو KWallet.",  // ar
      "কোনো কীরিং পাওয়া যাচ্ছে না: সাইন-ইন তথ্যের জন্য GNOME Keyring বা KWallet-এর মতো একটি Secret Service দরকার।",  // bn
      "Nenhum chaveiro disponível: os dados de login precisam de um Secret Service como GNOME Keyring ou KWallet.",  // pt-BR
      "Связка ключей недоступна: для данных входа нужен Secret Service, например GNOME Keyring или KWallet.",  // ru
      "کوئی کی رنگ دستیاب نہیں: سائن اِن معلومات کے لیے GNOME Keyring یا KWallet جیسی Secret Service درکار ہے۔",  // ur
      "Tidak ada keyring yang dapat dijangkau: data masuk memerlukan Secret Service seperti GNOME Keyring atau KWallet.",  // id
      "キーリングに接続できません。サインイン情報には GNOME Keyring や KWallet などの Secret Service が必要です。"}},  // ja
    {"Client-ID",
     {"Client ID",  // en
      "客户端 ID",  // zh-Hans
      "क्लाइंट ID",  // hi
      "ID de cliente",  // es
      "ID client",  // fr
      "معرّف العميل",  // ar
      "ক্লায়েন্ট ID",  // bn
      "ID do cliente",  // pt-BR
      "ID клиента",  // ru
      "کلائنٹ ID",  // ur
      "ID klien",  // id
      "クライアント ID"}},  // ja
    {"Client-Geheimnis",
     {"Client secret",  // en
      "客户端密钥",  // zh-Hans
      "क्लाइंट सीक्रेट",  // hi
      "Secreto de cliente",  // es
      "Secret client",  // fr
      "سر العميل",  // ar
      "ক্লায়েন্ট সিক্রেট",  // bn
      "Segredo do cliente",  // pt-BR
      "Секрет клиента",  // ru
      "کلائنٹ سیکرٹ",  // ur
      "Rahasia klien",  // id
      "クライアントシークレット"}},  // ja
    {"Steam Anmeldung",
     {"Steam sign-in",  // en
      "Steam 登录",  // zh-Hans
      "Steam साइन-इन",  // hi
      "Inicio de sesión en Steam",  // es
      "Connexion à Steam",  // fr
      "تسجيل الدخول إلى Steam",  // ar
      "Steam সাইন-ইন",  // bn
      "Login no Steam",  // pt-BR
      "Вход в Steam",  // ru
      "Steam سائن اِن",  // ur
      "Masuk Steam",  // id
      "Steam へのサインイン"}},  // ja
    {"Steam-Schlüssel",
     {"Steam key",  // en
      "Steam 密钥",  // zh-Hans
      "Steam कुंजी",  // hi
      "Clave de Steam",  // es
      "Clé Steam",  // fr
      "مفتاح Steam",  // ar
      "Steam কী",  // bn
      "Chave do Steam",  // pt-BR
      "Ключ Steam",  // ru
      "Steam کلید",  // ur
      "Kunci Steam",  // id
      "Steam キー"}},  // ja
    {"Steam-Profil oder SteamID",
     {"Steam profile or SteamID",  // en
      "Steam 个人资料或 SteamID",  // zh-Hans
      "Steam प्रोफ़ाइल या SteamID",  // hi
      "Perfil de Steam o SteamID",  // es
      "Profil Steam ou SteamID",  // fr
      "ملف Steam الشخصي أو SteamID",  // ar
      "Steam প্রোফাইল বা SteamID",  // bn
      "Perfil do Steam ou SteamID",  // pt-BR
      "Профиль Steam или SteamID",  // ru
      "Steam پروفائل یا SteamID",  // ur
      "Profil Steam atau SteamID",  // id
      "Steam プロフィールまたは SteamID"}},  // ja
    {"Speichern",
     {"Save",  // en
      "保存",  // zh-Hans
      "सहेजें",  // hi
      "Guardar",  // es
      "Enregistrer",  // fr
      "حفظ",  // ar
      "সংরক্ষণ",  // bn
      "Salvar",  // pt-BR
      "Сохранить",  // ru
      "محفوظ کریں",  // ur
      "Simpan",  // id
      "保存"}},  // ja
    {"Abbrechen",
     {"Cancel",  // en
      "取消",  // zh-Hans
      "रद्द करें",  // hi
      "Cancelar",  // es
      "Annuler",  // fr
      "إلغاء",  // ar
      "বাতিল",  // bn
      "Cancelar",  // pt-BR
      "Отмена",  // ru
      "منسوخ کریں",  // ur
      "Batal",  // id
      "キャンセル"}},  // ja
    {"Klar",
     {"Clear",  // en
      "晴",  // zh-Hans
      "साफ़",  // hi
      "Despejado",  // es
      "Dégagé",  // fr
      "صافٍ",  // ar
      "পরিষ্কার",  // bn
      "Céu limpo",  // pt-BR
      "Ясно",  // ru
      "صاف",  // ur
      "Cerah",  // id
      "快晴"}},  // ja
    {"Überwiegend klar",
     {"Mostly clear",  // en
      "大致晴朗",  // zh-Hans
      "ज़्यादातर साफ़",  // hi
      "Mayormente despejado",  // es
      "Plutôt dégagé",  // fr
      "صافٍ في الغالب",  // ar
      "বেশিরভাগ পরিষ্কার",  // bn
      "Quase limpo",  // pt-BR
      "Преимущественно ясно",  // ru
      "زیادہ تر صاف",  // ur
      "Sebagian besar cerah",  // id
      "おおむね晴れ"}},  // ja
    {"Bewölkt",
     {"Cloudy",  // en
      "多云",  // zh-Hans
      "बादल",  // hi
      "Nublado",  // es
      "Nuageux",  // fr
      "غائم",  // ar
      "মেঘলা",  // bn
      "Nublado",  // pt-BR
      "Облачно",  // ru
      "ابر آلود",  // ur
      "Berawan",  // id
      "くもり"}},  // ja
    {"Nebel",
     {"Fog",  // en
      "雾",  // zh-Hans
      "कोहरा",  // hi
      "Niebla",  // es
      "Brouillard",  // fr
      "ضباب",  // ar
      "কুয়াশা",  // bn
      "Neblina",  // pt-BR
      "Туман",  // ru
      "دھند",  // ur
      "Kabut",  // id
      "霧"}},  // ja
    {"Niesel",
     {"Drizzle",  // en
      "毛毛雨",  // zh-Hans
      "बूंदाबांदी",  // hi
      "Llovizna",  // es
      "Bruine",  // fr
      "رذاذ",  // ar
      "গুঁড়ি গুঁড়ি বৃষ্টি",  // bn
      "Garoa",  // pt-BR
      "Морось",  // ru
      "بوندا باندی",  // ur
      "Gerimis",  // id
      "霧雨"}},  // ja
    {"Regen",
     {"Rain",  // en
      "雨",  // zh-Hans
      "बारिश",  // hi
      "Lluvia",  // es
      "Pluie",  // fr
      "مطر",  // ar
      "বৃষ্টি",  // bn
      "Chuva",  // pt-BR
      "Дождь",  // ru
      "بارش",  // ur
      "Hujan",  // id
      "雨"}},  // ja
    {"Schnee",
     {"Snow",  // en
      "雪",  // zh-Hans
      "बर्फ़बारी",  // hi
      "Nieve",  // es
      "Neige",  // fr
      "ثلج",  // ar
      "তুষার",  // bn
      "Neve",  // pt-BR
      "Снег",  // ru
      "برف باری",  // ur
      "Salju",  // id
      "雪"}},  // ja
    {"Schauer",
     {"Showers",  // en
      "阵雨",  // zh-Hans
      "बौछारें",  // hi
      "Chubascos",  // es
      "Averses",  // fr
      "زخات مطر",  // ar
      "থেমে থেমে বৃষ্টি",  // bn
      "Pancadas de chuva",  // pt-BR
      "Ливни",  // ru
      "بوچھاڑ",  // ur
      "Hujan lokal",  // id
      "にわか雨"}},  // ja
    {"Gewitter",
     {"Thunderstorm",  // en
      "雷暴",  // zh-Hans
      "आंधी-तूफ़ान",  // hi
      "Tormenta",  // es
      "Orage",  // fr
      "عاصفة رعدية",  // ar
      "বজ্রঝড়",  // bn
      "Trovoada",  // pt-BR
      "Гроза",  // ru
      "گرج چمک",  // ur
      "Badai petir",  // id
      "雷雨"}},  // ja
    {"Nicht im Sprachkanal",
     {"Not in a voice channel",  // en
      "不在语音频道中",  // zh-Hans
      "वॉइस चैनल में नहीं",  // hi
      "No estás en un canal de voz",  // es
      "Pas dans un salon vocal",  // fr
      "لست في قناة صوتية",  // ar
      "ভয়েস চ্যানেলে নেই",  // bn
      "Fora de um canal de voz",  // pt-BR
      "Не в голосовом канале",  // ru
      "وائس چینل میں نہیں",  // ur
      "Tidak di saluran suara",  // id
      "ボイスチャンネルにいません"}},  // ja
    {"Bitte in Discord bestätigen",
     {"Approve it in Discord",  // en
      "请在 Discord 中确认",  // zh-Hans
      "कृपया Discord में मंज़ूरी दें",  // hi
      "Apruébalo en Discord",  // es
      "Approuvez dans Discord",  // fr
      "يرجى الموافقة في Discord",  // ar
      "Discord-এ অনুমোদন দিন",  // bn
      "Aprove no Discord",  // pt-BR
      "Подтвердите в Discord",  // ru
      "براہ کرم Discord میں منظوری دیں",  // ur
      "Setujui di Discord",  // id
      "Discord で承認してください"}},  // ja
    {"Discord läuft nicht",
     {"Discord is not running",  // en
      "Discord 未运行",  // zh-Hans
      "Discord नहीं चल रहा है",  // hi
      "Discord no está abierto",  // es
      "Discord n’est pas lancé",  // fr
      "Discord لا يعمل",  // ar
      "Discord চালু নেই",  // bn
      "O Discord não está aberto",  // pt-BR
      "Discord не запущен",  // ru
      "Discord نہیں چل رہا",  // ur
      "Discord tidak berjalan",  // id
      "Discord が起動していません"}},  // ja
    {"ist online",
     {"is online",  // en
      "在线",  // zh-Hans
      "ऑनलाइन है",  // hi
      "está en línea",  // es
      "est en ligne",  // fr
      "متصل الآن",  // ar
      "অনলাইনে আছেন",  // bn
      "está online",  // pt-BR
      "в сети",  // ru
      "آن لائن ہے",  // ur
      "sedang online",  // id
      "オンライン"}},  // ja
    {"ist offline",
     {"is offline",  // en
      "离线",  // zh-Hans
      "ऑफ़लाइन है",  // hi
      "está desconectado",  // es
      "est hors ligne",  // fr
      "غير متصل",  // ar
      "অফলাইনে আছেন",  // bn
      "está offline",  // pt-BR
      "не в сети",  // ru
      "آف لائن ہے",  // ur
      "sedang offline",  // id
      "オフライン"}},  // ja
    {"spielt %@",
     {"is playing %@",  // en
      "正在玩 %@",  // zh-Hans
      "%@ खेल रहे हैं",  // hi
      "está jugando a %@",  // es
      "joue à %@",  // fr
      "يلعب %@",  // ar
      "%@ খেলছেন",  // bn
      "está jogando %@",  // pt-BR
      "играет в %@",  // ru
      "%@ کھیل رہے ہیں",  // ur
      "sedang bermain %@",  // id
      "%@ をプレイ中"}},  // ja
    {"Bitte im Programm einen Ort eintragen.",
     {"Enter a place in the program.",  // en
      "请在程序中输入地点。",  // zh-Hans
      "प्रोग्राम में कोई स्थान दर्ज करें।",  // hi
      "Introduce un lugar en el programa.",  // es
      "Indiquez un lieu dans le programme.",  // fr
      "أدخل مكانًا في البرنامج.",  // ar
      "প্রোগ্রামে একটি স্থান লিখুন।",  // bn
      "Informe um local no programa.",  // pt-BR
      "Укажите место в программе.",  // ru
      "پروگرام میں کوئی مقام درج کریں۔",  // ur
      "Masukkan tempat di program.",  // id
      "プログラムで場所を入力してください。"}},  // ja
    {"Bitte im Programm einen Ordner wählen.",
     {"Choose a folder in the program.",  // en
      "请在程序中选择文件夹。",  // zh-Hans
      "प्रोग्राम में कोई फ़ोल्डर चुनें।",  // hi
      "Elige una carpeta en el programa.",  // es
      "Choisissez un dossier dans le programme.",  // fr
      "اختر مجلدًا في البرنامج.",  // ar
      "প্রোগ্রামে একটি ফোল্ডার বেছে নিন।",  // bn
      "Escolha uma pasta no programa.",  // pt-BR
      "Выберите папку в программе.",  // ru
      "پروگرام میں کوئی فولڈر منتخب کریں۔",  // ur
      "Pilih folder di program.",  // id
      "プログラムでフォルダを選んでください。"}},  // ja
    {"Bitte im Programm anmelden.",
     {"Sign in from the program.",  // en
      "请在程序中登录。",  // zh-Hans
      "प्रोग्राम से साइन इन करें।",  // hi
      "Inicia sesión desde el programa.",  // es
      "Connectez-vous depuis le programme.",  // fr
      "سجّل الدخول من البرنامج.",  // ar
      "প্রোগ্রাম থেকে সাইন ইন করুন।",  // bn
      "Entre pelo programa.",  // pt-BR
      "Войдите через программу.",  // ru
      "پروگرام سے سائن اِن کریں۔",  // ur
      "Masuk melalui program.",  // id
      "プログラムからサインインしてください。"}},  // ja
    {"Stunden",
     {"hours",  // en
      "小时",  // zh-Hans
      "घंटे",  // hi
      "horas",  // es
      "heures",  // fr
      "ساعات",  // ar
      "ঘণ্টা",  // bn
      "horas",  // pt-BR
      "часов",  // ru
      "گھنٹے",  // ur
      "jam",  // id
      "時間"}},  // ja
    {"Noch keine Grafikkarte.",
     {"No graphics card yet.",  // en
      "尚无显卡。",  // zh-Hans
      "अभी कोई ग्राफ़िक्स कार्ड नहीं।",  // hi
      "Aún no hay tarjeta gráfica.",  // es
      "Pas encore de carte graphique.",  // fr
      "لا توجد بطاقة رسوميات بعد.",  // ar
      "এখনও কোনো গ্রাফিক্স কার্ড নেই।",  // bn
      "Nenhuma placa de vídeo ainda.",  // pt-BR
      "Видеокарты пока нет.",  // ru
      "ابھی کوئی گرافکس کارڈ نہیں۔",  // ur
      "Belum ada kartu grafis.",  // id
      "グラフィックカードはまだありません。"}},  // ja
};

constexpr TextTable::LanguageName kLanguageNames[] = {
    {"system", "Systemsprache"},
    {"de", "Deutsch"},
    {"en", "English"},
    {"zh-Hans", "中文"},
    {"hi", "हिन्दी"},
    {"es", "Español"},
    {"fr", "Français"},
    {"ar", "العربية"},
    {"bn", "বাংলা"},
    {"pt-BR", "Português"},
    {"ru", "Русский"},
    {"ur", "اردو"},
    {"id", "Bahasa Indonesia"},
    {"ja", "日本語"},
};
// clang-format on

}  // namespace

std::span<const TextTable::Row> TextTable::rows() { return kRows; }

std::span<const TextTable::LanguageName> TextTable::languageNames() { return kLanguageNames; }
