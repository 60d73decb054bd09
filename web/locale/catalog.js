// Catalog texts of the pages: ink colour names, catalog fish names, rarity,
// variant and tank tier wording. Every row holds six texts in the order
// en, zh-CN, zh-TW, ja, ko, es.
import { deepFreeze } from '../lib/freeze.js';

// Names of the collectible ink colours, keyed by ink id in catalog order.
export const inkNameRows = deepFreeze({
  t1_pearl_aqua: ['Mermaid Pearl Aqua', '人鱼珠光青', '人魚珠光青', '人魚のパールアクア', '인어 펄 아쿠아', 'Aguamarina de sirena'],
  t1_obsidian_gold: ['Obsidian Gold Dust', '黑耀金砂', '黑曜金砂', '黒曜の金砂', '흑요석 금모래', 'Obsidiana con oro'],
  t1_obsidian_silver: ['Midnight Silver Dust', '玄夜银尘', '玄夜銀塵', '玄夜の銀塵', '한밤의 은가루', 'Plata de medianoche'],
  t1_moon_white_gold: ['Moonwhite Gold', '月白流金', '月白流金', '月白の流金', '달빛 흰 금결', 'Blanco luna dorado'],
  t1_cinnabar_gold: ['Rouge Gold Leaf', '胭脂金箔', '胭脂金箔', '紅の金箔', '연지빛 금박', 'Carmín con pan de oro'],
  t1_rose_quartz: ['Dusty Rose Gold', '豆沙玫瑰金', '豆沙玫瑰金', 'くすみローズゴールド', '말린 장미 로즈골드', 'Oro rosa empolvado'],
  t1_mist_blue: ['Mist Blue Silver', '雾霾蓝银', '霧霾藍銀', 'ミストブルーシルバー', '안개 블루 실버', 'Azul niebla plateado'],
  t1_lilac_silver: ['Taro Lilac Silver', '香芋银紫', '香芋銀紫', 'タロライラックシルバー', '토란빛 라일락 실버', 'Lila taro plateado'],
  t1_sage_gold: ['Sage Gilt', '鼠尾草鎏金', '鼠尾草鎏金', 'セージの金彩', '세이지 골드', 'Salvia dorada'],
  t1_champagne: ['Champagne Shimmer', '香槟细闪', '香檳細閃', 'シャンパンシマー', '샴페인 글리터', 'Brillo champán'],
  t1_peach_cream: ['Peach Cream Sparkle', '蜜桃奶油闪', '蜜桃奶油閃', 'ピーチクリームのきらめき', '피치 크림 반짝이', 'Crema de melocotón brillante'],
  t1_glaze_teal: ['Glazed Bamboo Teal', '琉璃竹青', '琉璃竹青', '瑠璃の竹青', '유리빛 대나무 청록', 'Verde bambú vidriado'],
  t2_neon_cyan: ['Deep-Sea Neon Cyan', '深海霓虹青', '深海霓虹青', '深海ネオンシアン', '심해 네온 시안', 'Cian neón abisal'],
  t2_neon_pink: ['Neon Bubblegum Pink', '荧光芭比粉', '螢光芭比粉', '蛍光バブルガムピンク', '형광 버블껌 핑크', 'Rosa chicle neón'],
  t2_neon_lime: ['Neon Lime', '荧光青柠绿', '螢光青檸綠', '蛍光ライムグリーン', '형광 라임 그린', 'Lima neón'],
  t2_neon_orange: ['Neon Sunset Orange', '荧光落日橙', '螢光落日橙', '蛍光サンセットオレンジ', '형광 노을 오렌지', 'Naranja atardecer neón'],
  t2_neon_violet: ['Neon Electric Violet', '荧光电光紫', '螢光電光紫', '蛍光エレクトリックバイオレット', '형광 일렉트릭 바이올렛', 'Violeta eléctrico neón'],
  t2_neon_blue: ['Neon Deep Blue', '荧光深海蓝', '螢光深海藍', '蛍光ディープブルー', '형광 딥 블루', 'Azul abisal neón'],
  t2_neon_yellow: ['Neon Lemon', '荧光柠檬黄', '螢光檸檬黃', '蛍光レモンイエロー', '형광 레몬 옐로', 'Amarillo limón neón'],
  t2_neon_coral: ['Neon Coral', '荧光珊瑚红', '螢光珊瑚紅', '蛍光コーラルレッド', '형광 코랄 레드', 'Coral neón'],
  t3_starlight_gold: ['Dreamwoven Star Gold', '星河织梦金', '星河織夢金', '星河の夢織りゴールド', '꿈을 엮는 은하 골드', 'Oro tejido de estrellas'],
  t3_star_cyan: ['Breathing Ice-Star Cyan', '冰星呼吸青', '冰星呼吸青', '氷星のまたたきシアン', '숨 쉬는 얼음별 시안', 'Cian de estrella helada'],
  t3_star_pink: ['Berry Starflash Pink', '莓果星闪粉', '莓果星閃粉', 'ベリースターピンク', '베리 별빛 핑크', 'Rosa baya estelar'],
  t3_star_violet: ['Amethyst Starburst', '紫晶星芒', '紫晶星芒', 'アメジストの星芒', '자수정 별빛', 'Destello de amatista'],
  t3_star_mint: ['Mint Stardust', '薄荷星尘', '薄荷星塵', 'ミントスターダスト', '민트 별가루', 'Polvo estelar de menta'],
  t3_star_white: ['Milky Way White Star', '银河白星', '銀河白星', '銀河の白い星', '은하수 흰 별', 'Blanco Vía Láctea'],
  t4_gold_dust: ['Flowing Gold Flakes', '碎金流光', '碎金流光', '流れる金のかけら', '흐르는 금빛 조각', 'Lluvia de oro'],
  t4_silver_stream: ['Silver Star Flakes', '银星碎屑', '銀星碎屑', '銀星のかけら', '은별 부스러기', 'Esquirlas de plata'],
  t4_rose_glitter: ['Rose Star Cascade', '玫瑰星瀑', '玫瑰星瀑', 'ローズの星の滝', '장미 별 폭포', 'Cascada de rosas'],
  t4_aqua_shimmer: ['Jade Wave Sands', '碧波流砂', '碧波流砂', '碧波の流砂', '푸른 물결 모래', 'Arenas de ola esmeralda'],
  t5_sakura: ['Falling Sakura Haven', '落樱秘境', '落櫻秘境', '桜舞う秘境', '벚꽃 지는 비경', 'Refugio de sakura'],
  t5_bubble: ['Dream Bubbles', '幻梦泡泡', '幻夢泡泡', '夢幻のシャボン玉', '꿈결 비눗방울', 'Burbujas de ensueño'],
  t5_coin: ['Lucky Gold Coins', '招财金币', '招財金幣', '招福の金貨', '행운의 금화', 'Monedas de la suerte'],
  t5_firefly: ['Midsummer Fireflies', '仲夏萤火', '仲夏螢火', '真夏の蛍火', '한여름 반딧불', 'Luciérnagas de verano'],
  t6_soulflame: ['Inferno Soulflame', '炼狱烈焰', '煉獄烈焰', '煉獄の烈火', '연옥의 불꽃', 'Llama del averno'],
  t6_thunder: ['Sky Thunder', '苍穹雷霆', '蒼穹雷霆', '蒼穹の雷霆', '창공의 천둥', 'Trueno celeste'],
  t6_ice: ['Frostsoul Ice', '极寒冰魄', '極寒冰魄', '極寒の氷魄', '극한의 얼음 혼', 'Alma de hielo'],
  t7_prism: ['Prism of All Things', '万象棱彩', '萬象稜彩', '万象のプリズム', '만상의 프리즘', 'Prisma infinito'],
  t7_nebula: ['Boundless Nebula', '无垠星河', '無垠星河', '果てなき星河', '끝없는 은하', 'Nebulosa sin fin'],
});

// Names of the catalog doodle fish, keyed by catalog fish id.
export const fishNameRows = deepFreeze({
  'neon-tetra': ['Overtime Eye-Bag Fish', '加班黑眼圈鱼', '加班黑眼圈魚', '残業クマ目フィッシュ', '야근 다크서클 물고기', 'Pez ojeroso de horas extra'],
  'zebra-danio': ['Eye-Rolling Question Fish', '问号翻白眼鱼', '問號翻白眼魚', 'はてな白目フィッシュ', '물음표 눈흘김 물고기', 'Pez interrogante ojiblanco'],
  'ember-tetra': ['Slacker Salted Fish', '摸鱼咸鱼干', '摸魚鹹魚乾', 'サボり干物フィッシュ', '농땡이 말린 생선', 'Pez seco holgazán'],
  'long-legs': ['Long-Legged Stroller', '长腿散步鱼', '長腿散步魚', '長脚おさんぽフィッシュ', '긴 다리 산책 물고기', 'Pez paseante patilargo'],
  'pixel-block': ['Blockhead Pixel Fish', '方脑壳像素块鱼', '方腦殼像素塊魚', '四角頭ドット魚', '네모머리 픽셀 물고기', 'Pez píxel cabeza cuadrada'],
  guppy: ['Bald Coder Fish', '秃头程序猿鱼', '禿頭程式猿魚', '薄毛プログラマー魚', '대머리 개발자 물고기', 'Pez programador calvo'],
  'white-cloud': ['Grudge Puff-Cheek Fish', '怨种鼓腮鱼', '怨種鼓腮魚', 'ぷんぷん頬ふくらし魚', '억울한 볼빵빵 물고기', 'Pez mofletudo rencoroso'],
  'bronze-cory': ['Smirking Side-Eye Crucian', '歪嘴斜眼鲫', '歪嘴斜眼鯽', 'ニヤリ横目ブナ', '삐딱입 곁눈 붕어', 'Carpín burlón de reojo'],
  'bag-jelly': ['Plastic Bag Pseudo-Jelly', '塑料袋假水母', '塑膠袋假水母', 'レジ袋ニセクラゲ', '비닐봉지 가짜 해파리', 'Falsa medusa de bolsa'],
  'shy-shrimp': ['Socially Shy Shrimp', '社恐缩头虾', '社恐縮頭蝦', '人見知り首すくめエビ', '낯가림 움츠린 새우', 'Camarón tímido'],
  'ppt-pie': ['Slide-Deck Pie Chart Fish', 'PPT饼图鱼', 'PPT圓餅圖魚', 'スライド円グラフ魚', 'PPT 파이 차트 물고기', 'Pez gráfico de tarta'],
  'coffee-fish': ['Coffee Lifeline Fish', '咖啡续命鱼', '咖啡續命魚', 'コーヒーで延命魚', '커피 수혈 물고기', 'Pez que vive del café'],
  'panda-carp': ['All-Nighter Panda-Eye Carp', '熬夜熊猫眼鲤', '熬夜熊貓眼鯉', '夜ふかしパンダ目ゴイ', '밤샘 판다눈 잉어', 'Carpa trasnochadora ojos de panda'],
  'upside-down': ['Upside-Down Swimmer', '倒立游泳鱼', '倒立游泳魚', 'さかさま泳ぎ魚', '거꾸로 헤엄 물고기', 'Pez nadador del revés'],
  'compass-fish': ['Compass Triangle Fish', '圆规三角鱼', '圓規三角魚', 'コンパス三角魚', '컴퍼스 삼각 물고기', 'Pez triángulo compás'],
  'bubble-fish': ['Bubbly Daydream Fish', '冒泡发呆鱼', '冒泡發呆魚', 'ぶくぶくぼんやり魚', '멍때리는 뽀글 물고기', 'Pez burbujas despistado'],
  'porcelain-guppy': ['Blue-and-White Porcelain Guppy', '青花瓷孔雀鱼', '青花瓷孔雀魚', '青花磁器グッピー', '청화백자 구피', 'Guppy de porcelana azul'],
  'pearl-gourami': ['Sakura Glass Tetra', '樱花琉璃灯鱼', '櫻花琉璃燈魚', '桜瑠璃テトラ', '벚꽃 유리 테트라', 'Tetra cristal de sakura'],
  betta: ['Sunset Tangerine Betta', '落日橘子斗鱼', '落日橘子鬥魚', '夕焼けみかんベタ', '노을 귤 베타', 'Betta mandarina del ocaso'],
  ram: ['Moonlight Blue Butterfly', '月光蓝蝶鱼', '月光藍蝶魚', '月光ブルーバタフライ', '달빛 푸른 나비고기', 'Mariposa azul de luna'],
  angelfish: ['Jade Angelfish', '翡翠神仙鱼', '翡翠神仙魚', '翡翠エンゼルフィッシュ', '비취 엔젤피시', 'Pez ángel de jade'],
  pearlscale: ['Strawberry Cream Ranchu', '奶油草莓兰寿', '奶油草莓蘭壽', 'いちごクリームらんちゅう', '딸기 크림 란추', 'Ranchu de fresa con nata'],
  'redwhite-koi': ['Gilded Kohaku Koi', '鎏金红白锦鲤', '鎏金紅白錦鯉', '金彩紅白錦鯉', '금빛 홍백 비단잉어', 'Koi kohaku dorado'],
  'star-swallow': ['Starry Batfish', '星空燕鱼', '星空燕魚', '星空ツバメウオ', '별하늘 제비활치', 'Pez murciélago estrellado'],
  'mint-glasscat': ['Mint Glass Catfish', '薄荷玻璃猫', '薄荷玻璃貓', 'ミントグラスキャット', '민트 글라스캣', 'Pez gato de cristal menta'],
  'peach-lion': ['Amber Peach Lionhead', '琥珀蜜桃狮头', '琥珀蜜桃獅頭', '琥珀ピーチ獅子頭', '호박빛 복숭아 라이언헤드', 'Cabeza de león melocotón ámbar'],
  'gold-dragon': ['Holy Light Golden Arowana', '圣光金龙鱼', '聖光金龍魚', '聖光ゴールデンアロワナ', '성광 금룡어', 'Arowana dorada de luz sagrada'],
  discus: ['Nebula Veil Halfmoon Betta', '星云紫纱半月斗', '星雲紫紗半月鬥', '星雲ヴェールのハーフムーンベタ', '성운 보랏빛 하프문 베타', 'Betta media luna de nebulosa'],
  'crystal-jelly': ['Aurora Crystal Jelly', '极光水晶水母', '極光水晶水母', 'オーロラ水晶クラゲ', '오로라 수정 해파리', 'Medusa de cristal aurora'],
  'pea-puffer': ['Lucky Gold Ingot Ranchu', '招财金元宝兰寿', '招財金元寶蘭壽', '招福金塊らんちゅう', '행운의 금괴 란추', 'Ranchu lingote de la suerte'],
  butterflyfish: ['Crimson Phoenix Tail', '绯红凤凰尾鱼', '緋紅鳳凰尾魚', '緋色の鳳凰尾魚', '진홍 봉황꼬리 물고기', 'Cola de fénix carmesí'],
  'silver-arowana': ['Moonlit Silver Arowana', '月华银龙', '月華銀龍', '月華シルバーアロワナ', '달빛 은룡', 'Arowana plateada lunar'],
  'prism-koi': ['Prism Galaxy Koi', '棱彩星河锦鲤', '稜彩星河錦鯉', 'プリズム星河錦鯉', '프리즘 은하 비단잉어', 'Koi prisma galáctico'],
  'holy-arowana': ['Radiant Holy Gold Dragon', '圣耀金辉龙鱼', '聖耀金輝龍魚', '聖耀金輝の龍魚', '성스러운 금빛 용어', 'Dragón dorado radiante'],
  'aurora-empress': ['Aurora Empress Jelly', '幻彩极光水母皇', '幻彩極光水母皇', '幻彩オーロラクラゲ女王', '환채 오로라 해파리 여왕', 'Emperatriz medusa aurora'],
  'fortune-koi': ['Destined Lucky-Cat Koi', '天命招财猫锦鲤', '天命招財貓錦鯉', '天命の招き猫錦鯉', '천명 복고양이 비단잉어', 'Koi gato de la fortuna'],
});

// Rarity words as they sit inside a sentence ("a hand-drawn rare specimen"),
// hence lower case where the language needs it.
export const rarityRows = deepFreeze({
  common: ['common', '普通', '普通', 'コモン', '일반', 'común'],
  rare: ['rare', '稀有', '稀有', 'レア', '희귀', 'raro'],
  epic: ['epic', '史诗', '史詩', 'エピック', '에픽', 'épico'],
  legendary: ['legendary', '传说', '傳說', 'レジェンド', '전설', 'legendario'],
});

export const variantNameRows = deepFreeze({
  standard: ['Standard', '标准', '標準', 'スタンダード', '스탠다드', 'Estándar'],
  heterochromatic: ['Heterochrome', '异色', '異色', '異色', '이색', 'Heterocromo'],
  gilded: ['Gilded', '镀金', '鍍金', '金彩', '도금', 'Dorado'],
  rainbow: ['Prismatic Shimmer', '棱彩流光', '稜彩流光', 'プリズムの流光', '프리즘 광채', 'Destello prismático'],
});

export const variantNoteRows = deepFreeze({
  standard: [
    'The species’ own colours, just as it was first sketched.',
    '物种原本的配色，保留最初的笔触。',
    '物種原本的配色，保留最初的筆觸。',
    'その種本来の配色。描き起こしたままの姿です。',
    '종 고유의 색 그대로, 처음 그린 모습이에요.',
    'Los colores propios de la especie, tal como se dibujó.',
  ],
  heterochromatic: [
    'A rare palette swap: cyan and coral ink on the same silhouette.',
    '罕见的换色版本：同样的轮廓，换上青色与珊瑚红。',
    '罕見的換色版本：同樣的輪廓，換上青色與珊瑚紅。',
    '珍しい色違い。同じ姿にシアンとコーラルの色をまといます。',
    '보기 드문 색 바꿈이에요. 같은 실루엣에 시안과 코랄 색을 입었어요.',
    'Un raro cambio de paleta: tinta cian y coral sobre la misma silueta.',
  ],
  gilded: [
    'Gold leaf, gold flakes and sunglasses: it gleams under the lights.',
    '金箔、金屑再配一副墨镜，灯光下闪闪发亮。',
    '金箔、金屑再配一副墨鏡，燈光下閃閃發亮。',
    '金箔と金のかけらにサングラス。照明の下でまばゆく輝きます。',
    '금박과 금가루에 선글라스까지, 조명 아래서 반짝여요.',
    'Pan de oro, escamas doradas y gafas de sol: brilla bajo las luces.',
  ],
  rainbow: [
    'Six stripes of colour and a prismatic trail wherever it swims.',
    '六道彩色条纹，游到哪里都拖着棱彩光尾。',
    '六道彩色條紋，游到哪裡都拖著稜彩光尾。',
    '六色のストライプ。泳いだ跡にプリズムの光が尾を引きます。',
    '여섯 빛깔 줄무늬에, 헤엄치는 곳마다 프리즘 빛 꼬리가 남아요.',
    'Seis franjas de color y una estela prismática allá donde nada.',
  ],
});

// Catalog tank tiers; worded like the host's tray names of the same tanks.
export const tierNameRows = deepFreeze({
  mini: ['Mini tank', '立式小缸', '直立小缸', 'ミニ水槽', '미니 어항', 'Acuario mini'],
  pro: ['Large tank', '半屏大缸', '半屏大缸', '大型水槽', '대형 어항', 'Acuario grande'],
  ultra: ['Giant tank', '全屏生态巨缸', '全螢幕生態巨缸', '巨大水槽', '초대형 어항', 'Acuario gigante'],
});

// Two feature lines per tier and language.
export const tierFeatureRows = deepFreeze({
  mini: [
    ['Holds up to 10 fish', 'Stands in a corner of your desktop'],
    ['最多容纳 10 条鱼', '立在桌面一角'],
    ['最多容納 10 條魚', '立在桌面一角'],
    ['最大 10 匹まで飼える', 'デスクトップの隅に置ける'],
    ['물고기 최대 10마리', '바탕 화면 한쪽에 세워 둬요'],
    ['Hasta 10 peces', 'En una esquina del escritorio'],
  ],
  pro: [
    ['Holds up to 25 fish', 'Spans half of your screen'],
    ['最多容纳 25 条鱼', '占据半个屏幕'],
    ['最多容納 25 條魚', '佔據半個螢幕'],
    ['最大 25 匹まで飼える', '画面の半分に広がる'],
    ['물고기 최대 25마리', '화면 절반을 채워요'],
    ['Hasta 25 peces', 'Ocupa media pantalla'],
  ],
  ultra: [
    ['Holds up to 50 fish', 'Full-screen living wallpaper with 3D views'],
    ['最多容纳 50 条鱼', '全屏生态壁纸，支持 3D 赏缸'],
    ['最多容納 50 條魚', '全螢幕生態桌布，支援 3D 賞缸'],
    ['最大 50 匹まで飼える', '全画面の生きた壁紙、3D 表示対応'],
    ['물고기 최대 50마리', '3D 보기를 지원하는 전체 화면 배경'],
    ['Hasta 50 peces', 'Fondo vivo a pantalla completa con vista 3D'],
  ],
});

// Short tag under a catalog fish, by rarity.
export const catalogTagRows = deepFreeze({
  common: ['Doodle oddity', '涂鸦怪鱼', '塗鴉怪魚', '落書きの珍魚', '낙서 괴짜 물고기', 'Rareza garabateada'],
  rare: ['Display specimen', '观赏标本', '觀賞標本', '観賞標本', '관상용 표본', 'Ejemplar de exhibición'],
  epic: ['Luminous specimen', '发光标本', '發光標本', '発光標本', '발광 표본', 'Ejemplar luminoso'],
  legendary: ['Keepsake specimen', '珍藏标本', '珍藏標本', '秘蔵標本', '소장용 표본', 'Ejemplar de colección'],
});
