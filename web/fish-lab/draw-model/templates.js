// Outline guides shown under the board (SVG paths on a 480 x 320 view) and
// the sticker stamps. Shown names come from the page tables by id; these
// are the built-in ones.
import { deepFreeze } from '../../lib/freeze.js';

export const TEMPLATE_VIEW_BOX = '0 0 480 320';

export const FISH_TEMPLATES = deepFreeze([
  { id: 'clown', name: '小丑鱼', path: 'M80 160 C140 80 300 80 380 160 C300 240 140 240 80 160 Z M380 160 L440 110 L440 210 Z' },
  { id: 'gold', name: '胖金鱼', path: 'M110 160 C110 70 330 70 340 160 C330 250 110 250 110 160 Z M340 160 L430 90 L410 160 L430 230 Z' },
  { id: 'puffer', name: '圆鼓鼓河豚', path: 'M120 160 A110 110 0 1 1 340 160 A110 110 0 1 1 120 160 Z M340 160 L400 120 L400 200 Z' },
  { id: 'slim', name: '长身小鱼', path: 'M50 160 C150 120 330 120 400 160 C330 200 150 200 50 160 Z M400 160 L450 130 L450 190 Z' },
  {
    id: 'betta',
    name: '飘逸斗鱼',
    path: 'M100 160 C150 110 260 110 300 160 C260 210 150 210 100 160 Z M300 160 C360 60 450 80 460 160 C450 240 360 260 300 160 Z',
  },
  {
    id: 'koi',
    name: '威风锦鲤',
    path: 'M60 160 C120 90 300 90 370 160 C300 230 120 230 60 160 Z M370 160 L450 100 L430 160 L450 220 Z M200 110 L230 70 L260 110',
  },
  {
    id: 'shark',
    name: '迷你鲨鱼',
    path: 'M40 170 C120 110 300 110 380 160 L450 90 L420 170 L450 240 L380 180 C300 220 120 220 40 170 Z M210 120 L250 60 L270 120',
  },
  {
    id: 'jellyfish',
    name: '梦幻水母',
    path: 'M140 170 C140 50 340 50 340 170 Z M170 170 C160 220 190 250 170 300 M240 170 C230 220 260 250 240 300 M310 170 C300 220 330 250 310 300',
  },
  {
    id: 'octopus',
    name: '呆萌章鱼',
    path: 'M160 180 C140 60 340 60 320 180 Z M170 180 C150 240 120 260 110 290 M230 180 C225 240 215 270 205 300 M270 180 C275 240 285 270 295 300 M310 180 C330 240 360 260 370 290',
  },
  {
    id: 'turtle',
    name: '胖海龟',
    path: 'M130 170 C130 80 330 80 330 170 C330 230 130 230 130 170 Z M330 160 C360 140 400 150 400 170 C400 190 360 195 330 180 Z M170 215 L140 260 M290 215 L320 260 M170 110 L130 70 M290 110 L330 70',
  },
]);

export const PLANT_TEMPLATES = deepFreeze([
  { id: 'vallisneria', name: '飘逸苦草', path: 'M200 310 C180 220 230 130 200 20 M240 310 C250 200 220 120 250 40 M280 310 C300 230 260 150 290 60' },
  { id: 'coral', name: '珊瑚树', path: 'M240 310 L240 200 L180 120 L170 60 M240 200 L300 130 L310 70 M210 160 L250 90 L250 40 M280 160 L340 150' },
  { id: 'mushroom', name: '蘑菇灯', path: 'M220 310 L220 170 L260 170 L260 310 Z M120 170 C120 60 360 60 360 170 Z' },
  {
    id: 'anemone',
    name: '水底海葵',
    path: 'M170 310 C170 250 310 250 310 310 Z M180 260 C150 180 170 120 160 80 M210 255 C200 170 220 110 215 60 M240 250 C240 160 250 100 245 40 M270 255 C280 170 265 110 275 60 M300 260 C330 180 310 120 320 80',
  },
  { id: 'crystal', name: '发光水晶簇', path: 'M180 310 L200 140 L230 310 Z M220 310 L250 60 L280 310 Z M270 310 L300 170 L320 310 Z' },
]);

export const STICKER_STAMPS = deepFreeze([
  { id: 'dot', name: '豆豆眼' },
  { id: 'smile', name: '眯眯眼' },
  { id: 'angry', name: '生气眼' },
  { id: 'blush', name: '粉腮红' },
  { id: 'crown', name: '👑 小皇冠' },
  { id: 'sunglasses', name: '🕶️ 酷墨镜' },
  { id: 'bow', name: '🎀 蝴蝶结' },
  { id: 'star', name: '⭐ 小星星' },
  { id: 'heart', name: '💖 爱心' },
  { id: 'bubbles', name: '💧 泡泡串' },
  { id: 'sparkle-eye', name: '✨ 亮晶晶眼' },
]);
